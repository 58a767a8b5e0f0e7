#pragma once
// The installation's list files: "Files.tvr" on the medium (what to install) and
// "UFiles.tvr" in the install root (what to remove). One file name per line, and as the last
// character of the line a category digit that names the folder:
//   "1" Data (an existing file stays), "2" Help, "3" Help/himages, "4" Www (an existing file
//   stays), "5" a platform library folder, anything else the install root itself.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tv::inst
{

enum class Category { Root, Data, Help, HelpImages, Www, Library };

struct ListEntry {
    QString name;
    Category category = Category::Root;
};

constexpr qsizetype kLineMax = 255;

Category categoryOf(char digit);

// Every usable line of a list file. A line is read without its line end (CR LF or LF); its
// last character is the category, the rest the name. Lines that are empty, longer than 255
// characters, or whose name is not a plain file name (a separator, "." or "..", a control
// character) are skipped: a list never reaches outside its folders.
std::vector<ListEntry> parseFileList(QByteArrayView bytes);
std::optional<std::vector<ListEntry>> readFileList(const QString& path);

bool isPlainFileName(const QString& name);

} // namespace tv::inst
