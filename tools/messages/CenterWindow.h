#pragma once
// The messages center: collects the messages waiting on the FTP host, lists those kept on this
// machine, plays voice messages, shows text messages, offers the sender's ID card and a reply,
// and deletes messages.

#include "MessageCenter.h"
#include "MessageSort.h"
#include "Prompts.h"
#include "Volume.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tv
{
class AudioDevices;
class AudioOutput;
class FlatButton;
class Skin;
} // namespace tv

namespace tv::messages
{

class VoicePlayer;
class VolumeSlider;

class CenterWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("  My Messages Center");
    static inline const QString kNoData = QStringLiteral("No Data");
    static inline const QString kNothingNew = QStringLiteral("No new messages");

    // What the popup's items start: a program and its command line.
    using Launcher = std::function<bool(const QString& program, const QString& commandLine)>;

    CenterWindow(MessageCenter& center, AudioDevices& devices, const Skin& skin,
                 Prompter prompter = messageBoxes(), Launcher launcher = {},
                 QWidget* parent = nullptr);
    ~CenterWindow() override;

    // The check made when the window opens, and the "Check" box.
    void check();
    // What a click on an entry does before its popup: shows a text message or plays a voice
    // message, and marks it read. False while something plays or a check runs.
    bool openEntry(const QByteArray& fileName);
    // The popup's items.
    void viewId(const QByteArray& fileName);
    void sendMessage(const QByteArray& fileName);
    // "Delete Selected": the checked entries.
    void deleteSelected();
    // A click on a column header.
    void sortBy(SortColumn column);

    bool playing() const;
    QTreeWidget* list() const { return list_; }
    QPlainTextEdit* textField() const { return text_; }
    FlatButton* checkBox() const { return check_; }
    FlatButton* deleteBox() const { return delete_; }
    FlatButton* closeBox() const { return close_; }
    VoicePlayer* player() const { return player_; }
    // The list item of a message, or nullptr.
    QTreeWidgetItem* itemOf(const QByteArray& fileName) const;

signals:
    void checkDone();
    void playbackDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill();
    void decorate(QTreeWidgetItem* item, const MessageEntry& e) const;
    void checked(bool ftpOk, int added, const QByteArrayList& leftOnHost);
    void clicked(QTreeWidgetItem* item, int column);
    void playbackEnded();
    void animate();
    void applyVolume(int position);
    Answer ask(Prompt::Icon icon, Prompt::Buttons buttons, const QString& title,
               const QString& text);

    MessageCenter& center_;
    AudioDevices& devices_;
    Prompter prompter_;
    Launcher launcher_;
    std::unique_ptr<AudioOutput> output_;
    VoicePlayer* player_;
    bool firstPlay_ = true;
    bool closing_ = false;
    bool opened_ = false; // the check made when the window opens has ended
    // A click's release toggled a check box: that click only marks for deletion.
    bool checkToggled_ = false;
    std::uint32_t volume_ = kFirstPlayVolume;
    SavedVolume savedVolume_;
    SortState sortState_;
    QPixmap textNew_, voiceNew_, textRead_, voiceRead_, speakerOn_, speakerOff_, viewIdIcon_,
        sendIcon_;

    QTreeWidget* list_;
    QPlainTextEdit* text_;
    QLabel* speaker_;
    VolumeSlider* slider_;
    FlatButton* check_;
    FlatButton* delete_;
    FlatButton* close_;
    QTimer animation_;
    int animationStep_ = 0;
};

} // namespace tv::messages
