// Sending and collecting through a real FTP host: the send window's and the messages center's
// engines, with real files in a temporary install root.

#include "MessageCenter.h"
#include "MessageSender.h"
#include "MessagesTestSupport.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tv::messages;
using namespace msgtest;

namespace
{

class MessageStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // host with port 0.
        ASSERT_TRUE(host.ok()) << "pyftpdlib did not start";
        host.useIt();
    }

    QString local(const QString& name) const
    {
        return root.path(QStringLiteral("Message/") + name);
    }
    QString messageDir() const { return root.path(QStringLiteral("Message")); }

    // Nickname, number and date are the same for every sender made here, so all messages are named
    // after base and a second send to one number arrives under the same file name.
    std::unique_ptr<MessageSender> annTo(const char* number, const FtpAccount& account)
    {
        return std::make_unique<MessageSender>(messageDir(), account, "Ann", "17",
                                               Recipient{number, QStringLiteral("Dan")}, today);
    }
    // Sends and waits for the outcome.
    bool sendFromAnn(MessageSender& s, const QString& text)
    {
        // The spy is connected before send, since it records only later signals. A send that is
        // refused outright returns false and has no outcome to wait for.
        QSignalSpy done(&s, &MessageSender::sent);
        if (!s.send(text))
            return false;
        return done.wait(kWait) && done.at(0).at(0).toBool();
    }
    // A check of the center; the number of messages it brought, -1 when it did not end.
    int check(MessageCenter& c, bool* ftpOk = nullptr)
    {
        QSignalSpy done(&c, &MessageCenter::checkFinished);
        if (!c.startCheck() || !done.wait(kWait))
            return -1;
        if (ftpOk)
            *ftpOk = done.at(0).at(0).toBool();
        return done.at(0).at(1).toInt();
    }
    QByteArrayList listed(const MessageCenter& c) const
    {
        QByteArrayList out;
        for (const MessageEntry& e : c.list().entries())
            out << e.status + e.fileName;
        return out;
    }

    tvtest::TestRoot root;
    FtpHost host;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // Members are initialised in the order they are declared, so today has to stay above base.
    // Using one stored date also keeps the names equal when a run passes midnight.
    const QByteArray base = messageBaseName("Ann", today, "17");
};

TEST_F(MessageStoreTest, AVoiceAndATextMessageTravelFromSenderToCenter)
{
    auto ann = annTo("42", host.account());
    ASSERT_TRUE(writeAll(ann->voicePath(), voiceBytes(3)));
    ann->setRecorded(true);
    const QString text = QString(255, u'x') + u'\n'; // 256 characters, one a line end
    ASSERT_TRUE(sendFromAnn(*ann, text));
    // On the host under the message's name; the working files are gone.
    EXPECT_EQ(readAll(host.path("42/" + base + "tvv")), voiceBytes(3));
    // The line end grows to two bytes on its way out, so 256 characters become 257 bytes; readText
    // turns it back into one.
    EXPECT_EQ(readAll(host.path("42/" + base + "tvt")), QByteArray(255, 'x') + "\r\n");
    EXPECT_EQ(readAll(host.path("42/Me.tvm")), "1");
    EXPECT_FALSE(QFile::exists(ann->voicePath()));
    EXPECT_FALSE(QFile::exists(ann->textPath()));

    MessageCenter dan(messageDir(), host.account(), "42");
    dan.loadKept();
    EXPECT_EQ(check(dan), 2);
    // Both new, in the host's listing order.
    QByteArrayList both = listed(dan);
    // The host's listing order is not fixed, so the entries are sorted before comparing; both
    // start with the same text and "tvt" comes before "tvv".
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (QByteArrayList{':' + base + "tvt", ':' + base + "tvv"}));
    EXPECT_EQ(dan.list().entries()[0].name.nickname, "Ann");
    EXPECT_EQ(dan.list().entries()[0].name.number, "17");
    EXPECT_EQ(readAll(local(base + "tvv")), voiceBytes(3));
    EXPECT_EQ(dan.readText(base + "tvt"), text);
    // The check has saved the list by itself, without a call to save, and removed Message.tvm once
    // its entries were merged.
    EXPECT_EQ(readAll(local("Filelist.tvm")), listed(dan).join("\r\n") + "\r\n");
    EXPECT_FALSE(QFile::exists(local("Message.tvm")));
    EXPECT_EQ(readAll(host.path("42/Me.tvm")), "0");
}

TEST_F(MessageStoreTest, AMessageCollectedAgainIsListedOnceAsNewAndTheListSurvivesARestart)
{
    auto first = annTo("43", host.account());
    ASSERT_TRUE(sendFromAnn(*first, QStringLiteral("one")));
    {
        MessageCenter dan(messageDir(), host.account(), "43");
        dan.loadKept();
        ASSERT_EQ(check(dan), 1);
        // Read and saved first, so the ":" after the second check can only come from the new
        // arrival.
        dan.markRead(base + "tvt");
        ASSERT_TRUE(dan.save());
        auto again = annTo("43", host.account());
        ASSERT_TRUE(sendFromAnn(*again, QStringLiteral("two")));
        EXPECT_EQ(check(dan), 1);
        EXPECT_EQ(listed(dan), QByteArrayList{':' + base + "tvt"});
        EXPECT_EQ(dan.readText(base + "tvt"), QStringLiteral("two"));
        dan.markRead(base + "tvt");
        dan.save();
    }
    // A second center on the same folder knows only what is on disk, as after a restart.
    MessageCenter restarted(messageDir(), host.account(), "43");
    restarted.loadKept();
    EXPECT_EQ(listed(restarted), QByteArrayList{';' + base + "tvt"});
}

TEST_F(MessageStoreTest, AFailedSendKeepsTheMessageForAnotherTry)
{
    // The login is refused, so nothing reaches the host, not even the recipient's folder, and both
    // working files stay as they were for another send.
    auto ann = annTo("44", host.account("wrong"));
    ASSERT_TRUE(writeAll(ann->voicePath(), voiceBytes(2)));
    ann->setRecorded(true);
    EXPECT_FALSE(sendFromAnn(*ann, QStringLiteral("hello")));
    EXPECT_EQ(readAll(ann->voicePath()), voiceBytes(2));
    EXPECT_EQ(readAll(ann->textPath()), "hello");
    EXPECT_FALSE(QFile::exists(host.path("44")));
    const QString voice = ann->voicePath();
    ann.reset(); // the window closes: its working files go
    EXPECT_FALSE(QFile::exists(voice));
}

TEST_F(MessageStoreTest, ARecipientThatIsNotATovletNumberIsNeverContacted)
{
    // A step up the tree, an empty number, a space and a slash: send returns false for each, and
    // the host's folder is still empty afterwards.
    for (const char* number : {"../44", "", "4 4", "44/x"}) {
        auto ann = annTo(number, host.account());
        EXPECT_FALSE(ann->send(QStringLiteral("hello"))) << number;
    }
    EXPECT_EQ(QDir(host.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});
}

TEST_F(MessageStoreTest, TwoSendWindowsOfOneSenderKeepTheirOwnMessages)
{
    auto toDan = annTo("45", host.account());
    auto toEve = annTo("46", host.account());
    // Both senders share folder, nickname, number and date, so their working files need different
    // names. The later one sends first; with one shared recording, number 45 would not get its
    // single block.
    ASSERT_NE(toDan->voicePath(), toEve->voicePath());
    ASSERT_TRUE(writeAll(toDan->voicePath(), voiceBytes(1)));
    ASSERT_TRUE(writeAll(toEve->voicePath(), voiceBytes(4)));
    toDan->setRecorded(true);
    toEve->setRecorded(true);
    ASSERT_TRUE(sendFromAnn(*toEve, QString()));
    ASSERT_TRUE(sendFromAnn(*toDan, QString()));
    EXPECT_EQ(readAll(host.path("45/" + base + "tvv")), voiceBytes(1));
    EXPECT_EQ(readAll(host.path("46/" + base + "tvv")), voiceBytes(4));
    EXPECT_FALSE(QFile::exists(host.path("46/" + base + "tvt"))) << "no text typed, none sent";
}

TEST_F(MessageStoreTest, WhatACollectionBroughtBeforeACrashIsListedAtTheNextCheck)
{
    // A collection wrote its list and files, and the center ended before reading them.
    ASSERT_TRUE(writeAll(local("Bo-1-1-2024-5.tvt"), "kept"));
    ASSERT_TRUE(tv::writeTextFile(local("Message.tvm"), "Yes\n:Bo-1-1-2024-5.tvt\n"));
    ASSERT_TRUE(tv::writeTextFile(local("Filelist.tvm"), ";Cy-2-2-2024-6.tvt\n"));
    // The recipient's folder exists but is empty, so the check below has nothing to bring and the
    // count of 0 is its real result.
    ASSERT_TRUE(QDir(host.path("")).mkdir("47"));
    MessageCenter dan(messageDir(), host.account(), "47");
    // loadKept reads Filelist.tvm and adds the leftover Message.tvm behind it, which puts Bo after
    // Cy and marked new. The leftover is then removed, so it is not added twice.
    dan.loadKept();
    EXPECT_EQ(listed(dan), (QByteArrayList{";Cy-2-2-2024-6.tvt", ":Bo-1-1-2024-5.tvt"}));
    EXPECT_FALSE(QFile::exists(local("Message.tvm")));
    EXPECT_EQ(check(dan), 0);
    EXPECT_EQ(listed(dan), (QByteArrayList{";Cy-2-2-2024-6.tvt", ":Bo-1-1-2024-5.tvt"}));
}

TEST_F(MessageStoreTest, ACheckThatCannotLogInReportsAnFtpErrorAndKeepsTheList)
{
    ASSERT_TRUE(tv::writeTextFile(local("Filelist.tvm"), ";Cy-2-2-2024-6.tvt\n"));
    MessageCenter dan(messageDir(), FtpAccount{kHostAddress, "Tovlets", "wrong"}, "48");
    dan.loadKept();
    bool ok = true;
    // 0 rather than -1 shows that the check ended, and so that ok was written. With the login
    // refused, the flag is still true and the kept entry stays.
    EXPECT_EQ(check(dan, &ok), 0);
    EXPECT_TRUE(ok) << "a refused login is not a failed listing";
    EXPECT_EQ(listed(dan), QByteArrayList{";Cy-2-2-2024-6.tvt"});
}

TEST_F(MessageStoreTest, DeletingRemovesTheMarkedFilesAndEntries)
{
    ASSERT_TRUE(writeAll(local("Bo-1-1-2024-5.tvt"), "a"));
    ASSERT_TRUE(writeAll(local("Cy-2-2-2024-6.tvv"), voiceBytes(1)));
    ASSERT_TRUE(
        tv::writeTextFile(local("Filelist.tvm"), ";Bo-1-1-2024-5.tvt\n:Cy-2-2-2024-6.tvv\n"));
    MessageCenter dan(messageDir(), host.account(), "49");
    dan.loadKept();
    dan.setDeleteMark("Cy-2-2-2024-6.tvv", true);
    // Removes the file, the entry and the line in Filelist.tvm in one call, with no save needed;
    // Bo was not marked and keeps all three.
    EXPECT_EQ(dan.deleteMarked(), 1);
    EXPECT_FALSE(QFile::exists(local("Cy-2-2-2024-6.tvv")));
    EXPECT_TRUE(QFile::exists(local("Bo-1-1-2024-5.tvt")));
    EXPECT_EQ(listed(dan), QByteArrayList{";Bo-1-1-2024-5.tvt"});
    EXPECT_EQ(readAll(local("Filelist.tvm")), ";Bo-1-1-2024-5.tvt\r\n");
}

} // namespace
