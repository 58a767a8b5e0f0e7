#pragma once
// Tv_Install's main window (Install32WClass). Install mode: the terms, the check box that
// shows and hides "Install", and "Cancel". Uninstall mode: the question with "Yes" and "No".

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace tv
{
class Skin;
class FlatButton;
} // namespace tv

namespace tv::inst
{

enum class Mode { Install, Uninstall };

class InstallWindow : public QWidget
{
    Q_OBJECT
public:
    InstallWindow(Mode mode, const tv::Skin& skin, const QString& licenseText,
                  const QString& webSiteHost, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    QCheckBox* agreeBox() const { return agree_; }
    tv::FlatButton* acceptButton() const { return accept_; } // "Install" or "Yes"
    tv::FlatButton* cancelButton() const { return cancel_; } // "Cancel" or "No"
    QPlainTextEdit* terms() const { return terms_; }
    QLabel* picture() const { return picture_; }

signals:
    void accepted(); // "Install" or "Yes"

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Mode mode_;
    QLabel* picture_;
    QPlainTextEdit* terms_ = nullptr;
    QCheckBox* agree_ = nullptr;
    QLabel* question_ = nullptr;
    tv::FlatButton* accept_;
    tv::FlatButton* cancel_;
};

} // namespace tv::inst
