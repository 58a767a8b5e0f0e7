#pragma once
// A folder of one run's own (several runs of a program at the same moment each have one),
// removed when the run ends. A run that is killed cannot remove it; the next run of any
// program that makes such folders sweeps those whose run is gone.

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tv
{

class RunFolder
{
public:
    // Makes `<parent>/<prefix>XXXXXX` (parent made when missing), after sweeping folders of
    // that prefix left there by runs that are gone.
    RunFolder(const QString& parent, const QString& prefix);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool isValid() const;
    QString path() const;

    // Removes every `<parent>/<prefix>*` folder whose run is gone; the number removed.
    static int sweep(const QString& parent, const QString& prefix);

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QLockFile> owner_;
};

} // namespace tv
