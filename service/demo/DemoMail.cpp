/*
 * Collects the mail waiting in the demo members' folders and sends text answers back. Each timer
 * tick runs round, which picks the flagged boxes and hands them to a worker job; when that job
 * finishes, collectedAll decides on this thread which messages earn an answer and starts a second
 * job to send them. Both jobs share job_, and busy makes a tick pass while one is running. The
 * workers get copies of the account and boxes and pass results back through a shared list that is
 * read after the finished signal. start must have prepared the office before a round does
 * anything.
 */
#include "DemoMail.h"

#include "Tv_Ftp.h"
#include "tv/CodePage.h"
#include "tv/FtpJob.h"
#include "tv/PlainFileName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tvs::demo
{

namespace
{

constexpr qint64 kListMax = 64 * 1024; // Message.tvm read at most this far

struct Account {
    QByteArray host, user, password;
};

QByteArray numberBytes(const QString& s)
{
    return tv::toWire(s);
}

bool isNumber(const QString& s)
{
    // Twelve digits at most keeps toLongLong far from overflow. A number made of zeros alone is
    // refused because its value is 0.
    if (s.isEmpty() || s.size() > 12)
        return false;
    for (const QChar c : s)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return s.toLongLong() > 0;
}

} // namespace

bool parseMessageFileName(const QString& name, MessageFileName* out)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1);
    if (ext != QLatin1String("tvt") && ext != QLatin1String("tvv"))
        return false;
    const QStringList parts = name.left(dot).split(u'-');
    // A nickname may itself contain hyphens, so the four last parts are taken off and the rest is
    // joined again: Ann-Lee-D-M-YYYY-1234.tvt splits into six parts, of which the first two give
    // Ann-Lee and the last gives 1234. The three date parts are not checked.
    if (parts.size() < 5)
        return false;
    const QString number = parts.last();
    const QString nickname = parts.mid(0, parts.size() - 4).join(u'-');
    if (!isNumber(number) || nickname.isEmpty())
        return false;
    if (out)
        *out = {nickname, number, ext == QLatin1String("tvt")};
    return true;
}

QString mailAnswer(const QString& member, const QString& fellow, bool voice)
{
    // The three values go in with a single arg call, so a nickname containing %2 is not expanded
    // in turn. The cut comes after the substitution, and a very long name therefore costs the end
    // of the sentence.
    return QStringLiteral("Hello %1, this is %2, one of the demo members. Your %3 message "
                          "reached me through the FTP host, and this answer came back the "
                          "same way. Thank you for writing!")
        .arg(fellow, member, voice ? QStringLiteral("voice") : QStringLiteral("text"))
        .left(DemoMail::kTextMax);
}

DemoMail::DemoMail(QString officeRoot, tv::ServiceSettings settings, QString membersDir,
                   QObject* parent)
    : QObject(parent), office_(std::move(officeRoot)), settings_(std::move(settings)),
      membersDir_(std::move(membersDir))
{
    timer_.setInterval(kDefaultInterval);
    connect(&timer_, &QTimer::timeout, this, &DemoMail::round);
}

DemoMail::~DemoMail()
{
    stop();
}

void DemoMail::setInterval(std::chrono::milliseconds interval)
{
    // Shorter intervals, zero and negative ones included, are raised to 50 ms, since a zero timer
    // would fire on each pass of the event loop.
    timer_.setInterval(std::max(interval, std::chrono::milliseconds(50)));
}

bool DemoMail::busy() const
{
    return job_ && job_->running();
}

bool DemoMail::start(QString* error)
{
    for (const char* sub : {"Data", "Www", "Message", "Help"}) {
        if (!QDir().mkpath(office_ + u'/' + QLatin1String(sub))) {
            if (error)
                *error = QStringLiteral("cannot create ") + office_;
            return false;
        }
    }
    // Nothing of an earlier run is left to be taken for this one's mail.
    QDir message(office_ + QStringLiteral("/Message"));
    for (const QString& f : message.entryList(QDir::Files))
        message.remove(f);
    if (!settings_.save(office_ + QStringLiteral("/Data/Service.ini"))) {
        if (error)
            *error = QStringLiteral("cannot write the settings in ") + office_;
        return false;
    }
    // Set for the whole process, and before the timer starts, so the environment is in place
    // before the first round calls the library.
    qputenv("TOVERA_ROOT", QFile::encodeName(office_));
    started_ = true;
    timer_.start();
    return true;
}

void DemoMail::stop()
{
    timer_.stop();
    job_.reset(); // cancels the call under way and waits for it
}

void DemoMail::round()
{
    // A tick that comes while a job is running is dropped, not queued; the next tick looks at the
    // flags afresh.
    if (!started_ || busy() || boxes_.isEmpty())
        return;
    const Account account{tv::toWire(settings_.ftpHost), tv::toWire(settings_.ftpUser),
                          tv::toWire(settings_.ftpPassword)};
    const QString message = office_ + QStringLiteral("/Message/");
    auto found = std::make_shared<QList<Message>>();
    job_ = std::make_unique<tv::FtpJob>();
    connect(job_.get(), &tv::FtpJob::finished, this, [this, found] {
        // The reset waits for the next pass of the event loop because the job is still emitting
        // finished here, and deleting the sender inside its own signal would pull it away under
        // the emission.
        QTimer::singleShot(0, this, [this, found] {
            job_.reset();
            collectedAll(*found);
        });
    });
    QList<Box> boxes;
    for (const Box& box : std::as_const(boxes_)) {
        QFile flag(membersDir_ + u'/' + box.number + QStringLiteral("/Me.tvm"));
        // A missing or empty flag file, or one starting with any character but 1, leaves the box
        // out of this round.
        if (flag.open(QIODevice::ReadOnly) && flag.read(1) == "1")
            boxes.append(box);
    }
    if (boxes.isEmpty()) {
        job_.reset();
        return;
    }
    job_->start([account, message, boxes, found] {
        for (const Box& box : boxes) {
            const QByteArray folder = numberBytes(box.number);
            // The result is not looked at: what was collected is judged below by the listing and
            // by the files that are really in the Message folder.
            func32_GetOffLineMessage(nullptr, account.host, account.user, account.password, folder,
                                     "tvv", "tvt");
            QFile list(message + QStringLiteral("Message.tvm"));
            QByteArray lines;
            if (list.open(QIODevice::ReadOnly))
                lines = list.read(kListMax);
            list.close();
            // The boxes share one Message folder, so the listing is removed before the next box;
            // otherwise a failed collection could read the previous member's list again.
            list.remove();
            for (const QByteArray& raw : lines.split('\n')) {
                const QString name = tv::fromWire(raw.trimmed());
                if (!name.startsWith(u':'))
                    continue;
                const QString file = name.mid(1);
                // The name comes from the listing and is joined to a local path that is then
                // deleted, so this test has to stay ahead of the file operations.
                if (!tv::isPlainFileName(tv::toWire(file)))
                    continue;
                if (!QFileInfo::exists(message + file))
                    continue; // left on the host, to be tried again
                Message m;
                m.member = box.nickname;
                m.memberNumber = box.number;
                m.file = file;
                m.bytes = QFileInfo(message + file).size();
                QFile::remove(message + file); // read by nobody: the answer is the same
                // A file whose name does not parse has already been removed, but it is neither
                // reported nor answered.
                if (parseMessageFileName(file, &m.from))
                    found->append(m);
            }
        }
        return 1;
    });
}

void DemoMail::collectedAll(const QList<Message>& messages)
{
    struct Reply {
        QString member, memberNumber, fellowNumber, text;
    };
    QList<Reply> replies;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    for (const Message& m : messages) {
        emit collected(m);
        // The loop goes on past the limit so that collected is still emitted for the remaining
        // messages: with 40 messages, at most 32 are answered and all 40 are reported.
        if (replies.size() >= kAnswersPerRound)
            continue;
        if (m.from.number == m.memberNumber)
            continue;
        if (fellowCheck_ && !fellowCheck_(m.from.number, m.from.nickname))
            continue;
        // The budget is asked last, since take records the answer and a message refused by the
        // tests above must not use it up. The key joins both numbers, as in 1001>2002, so a fellow
        // can still get an answer from another member on the same day.
        if (answers_.take(m.memberNumber + u'>' + m.from.number, steadyNowMs()) == 0)
            continue;
        replies.append({m.member, m.memberNumber, m.from.number,
                        mailAnswer(m.member, m.from.nickname, !m.from.text)});
    }
    if (replies.isEmpty())
        return;
    const Account account{tv::toWire(settings_.ftpHost), tv::toWire(settings_.ftpUser),
                          tv::toWire(settings_.ftpPassword)};
    const QString message = office_ + QStringLiteral("/Message/");
    // Holds indexes into replies, not a plain count, because a failure in the middle leaves a gap:
    // with replies 0, 1 and 2 and the second failing it holds 0 and 2, and one failure is
    // reported.
    auto sent = std::make_shared<QList<int>>();
    job_ = std::make_unique<tv::FtpJob>();
    connect(job_.get(), &tv::FtpJob::finished, this, [this, replies, sent] {
        QTimer::singleShot(0, this, [this, replies, sent] {
            job_.reset();
            for (int i : std::as_const(*sent))
                emit answered(replies[i].member, replies[i].fellowNumber, replies[i].text);
            if (sent->size() < replies.size())
                emit problem(QStringLiteral("%1 offline answer(s) could not be sent")
                                 .arg(replies.size() - sent->size()));
        });
    });
    job_->start([account, message, replies, today, sent] {
        const QByteArray work = "demo-answer.tvt.work";
        for (int i = 0; i < replies.size(); ++i) {
            const Reply& r = replies[i];
            // The same form parseMessageFileName reads, with the member as the sender. The date is
            // in UTC and was fixed before the job began, so one batch carries one date.
            const QByteArray name = tv::toWire(r.member) + '-' + QByteArray::number(today.day()) +
                                    '-' + QByteArray::number(today.month()) + '-' +
                                    QByteArray::number(today.year()) + '-' +
                                    tv::toWire(r.memberNumber) + ".tvt";
            // The work name is reused for each reply, which holds because the worker sends one at
            // a time and removes the file afterwards. QSaveFile puts the text under that name only
            // on commit, so a failed write leaves no partial file to be sent.
            QSaveFile f(message + tv::fromWire(work));
            if (!f.open(QIODevice::WriteOnly) || f.write(tv::toWire(r.text)) < 0 || !f.commit())
                continue;
            if (func32_SendOffLineMessageAs(nullptr, account.host, account.user, account.password,
                                            tv::toWire(r.fellowNumber), "", "", work, name) == 1)
                sent->append(i);
            QFile::remove(message + tv::fromWire(work));
        }
        return 1;
    });
}

} // namespace tvs::demo
