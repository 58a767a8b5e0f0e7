#pragma once
// The rules for the files products refer to: every page and picture lies in the Www folder
// under a name without blanks (they are served and uploaded from there), and pages are
// saved only into that folder. The dialogs that pick the files live in the windows; these
// functions decide what happens to the file the user picked.

#include <QString>

#include <functional>
#include <optional>

namespace tv::editor
{

enum class PickKind { Page, Picture };

// What a rule needs from the user: a Yes/No question (No is the default), or a note.
struct PickUser {
    std::function<bool(const QString& text, const QString& title)> ask;
    std::function<void(const QString& text, const QString& title)> tell;
};

QString pickTitle(PickKind kind); // "Select Product Page" / "Select Picture"

// The product sheet composes its page in Www under a temporary name "PE" + six letters or
// digits + ".htm", deleted when the sheet closes: never a page a product may point at.
inline constexpr const char* kTemporaryPageTemplate = "PEXXXXXX.htm";
bool isTemporaryPage(const QString& fileName);

// A picked file: checked (pages must carry a valid trailer), copied into `wwwDir` under its
// name with blanks turned into "_" when it lies elsewhere or has blanks, with the questions
// before a file is replaced. The name relative to `wwwDir`, or nullopt when the user must
// pick again (the message was shown through `user`).
std::optional<QString> acceptPickedFile(const QString& sourcePath, const QString& wwwDir,
                                        PickKind kind, const PickUser& user);

// A name to save a page under: only inside `wwwDir`; ".html" appended unless the extension is
// "htm" or "html" (or a start of it of three letters or more); "MyPage.htm" refused; blanks
// turned into "_"; a question before an existing file is replaced. The name relative to
// `wwwDir`, or nullopt when the user must choose again.
std::optional<QString> acceptSaveName(const QString& path, const QString& wwwDir,
                                      const PickUser& user);

// The notes shown once when the user moves to another folder in the dialogs.
QString pickFolderNote();
QString saveFolderNote();

} // namespace tv::editor
