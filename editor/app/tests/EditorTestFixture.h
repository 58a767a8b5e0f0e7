/*
 * Gives a test a store, an identity and a skin under a temporary root, then builds the editor
 * window on request. Message boxes never wait for a user: a hook records what was shown in one
 * list and takes its reply from the front of another. A test fills the store and the answers
 * first, calls open, and then drives the window and reads back what was shown.
 */
#pragma once
// An editor window over a temporary install root, with the message box answered by a script.

#include "EditorWindow.h"
#include "MessageBox.h"
#include "ProductPage.h"
#include "ProductSheet.h"
#include "TestRoot.h"

#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/Skin.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace edtest
{

struct Shown {
    QString text, title;
    int kind;
};

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tv::ensureInstallFolders());
        identity = {"1234", "mira", "80", "Lyon"};
        ASSERT_TRUE(tv::IdentityStore().write(identity));
        skin = loadSkin();
        // The hook is process-wide and captures this fixture, so TearDown has to clear it before
        // the fixture goes away.
        tv::editor::MessageBox::setTestHook(
            [this](const QString& text, const QString& title, int kind) {
                shown.push_back({text, title, kind});
                // An unscripted box is answered No, so a test that expects a refusal can leave the
                // queue empty.
                if (answers.empty())
                    return tv::editor::box::IdNo;
                const int a = answers.front();
                answers.pop_front();
                return a;
            });
        store = std::make_unique<tv::editor::ProductStore>();
        loaded = store->load("mira", 80, "Lyon");
    }
    // The window goes first, while the hook and the store it was built on still exist; a box
    // raised during its destruction is then still answered by the script.
    void TearDown() override
    {
        window.reset();
        tv::editor::MessageBox::setTestHook({});
        tv::editor::ProductSheet::pickHook() = {};
        tv::editor::ProductSheet::saveHook() = {};
    }
    // The first path that exists wins. With neither file present an empty skin is returned, so the
    // tests run without one.
    static tv::Skin loadSkin()
    {
        for (const QString& path : {QStringLiteral(TV_SKIN_RCC),
                                    tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc")})
            if (QFile::exists(path))
                return tv::Skin::loadFrom(path);
        return {};
    }
    // Shows what the store and the load result hold at this moment, so a test that adds products
    // or reloads the store does it before the call. A second call replaces the window.
    tv::editor::EditorWindow& open()
    {
        window = std::make_unique<tv::editor::EditorWindow>(
            *store, tv::editor::EditorContext{identity, QStringLiteral("tovera.example")}, skin);
        window->resize(900, 600);
        window->show();
        window->start(loaded);
        return *window;
    }
    // Commits a new product and returns the index the store reports. Without a price the currency
    // is stored as 0 whatever was passed: add("a", {}, 166, true) gives currency 0 and flags 10.
    int add(const QString& name, const QString& price = {}, int currency = 166,
            bool advertised = false)
    {
        tv::editor::ProductRecord r = store->newProduct();
        r.name = name;
        r.price = price;
        r.currency = price.isEmpty() ? 0 : currency;
        // The two values differ only in bit 8, which marks the product as advertised.
        r.flags = advertised ? 10u : 2u;
        int at = -1;
        EXPECT_FALSE(store->commit(r, -1, &at));
        return at;
    }
    QString www(const QString& name) const { return tv::wwwDir() + u'/' + name; }
    QStringList titlesShown() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.title;
        return out;
    }
    // A product page as the sheet writes it.
    bool writePage(const QString& path, const QString& price = QStringLiteral("45"),
                   int currency = 166)
    {
        tv::editor::PageFields f;
        f.status = 1;
        f.price = price;
        f.currency = currency;
        f.webSite = QStringLiteral("www.example.org");
        f.title = QStringLiteral("Brass desk lamp");
        f.text = QStringLiteral("Solid brass, works fine.\r\nPick up in Lyon.");
        f.email = QStringLiteral("mira@example.org");
        // Number and nickname come from the fixture's identity, so the page names the same user as
        // the window.
        f.number = identity.number;
        f.nickname = identity.nickname;
        f.webSiteHost = QStringLiteral("tovera.example");
        return tv::editor::writeProductPage(path, f);
    }
    static bool writeFileForTest(const QString& path, QByteArrayView bytes)
    {
        QFile f(path);
        // A short write counts as failure too, because the written length is compared with the
        // full size.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(bytes.data(), bytes.size()) == bytes.size();
    }
    static void saveShot(QWidget& w, const QString& name)
    {
        QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
        w.grab().save(QStringLiteral(TV_SHOTS_DIR "/") + name);
    }
    // The child lies fully inside the window and has room.
    static bool inside(QWidget& window, QWidget* child)
    {
        // The child's rectangle is moved into window coordinates first, as its own position is
        // relative to its direct parent.
        const QRect r(child->mapTo(&window, QPoint(0, 0)), child->size());
        return window.rect().contains(r) && r.width() > 20 && r.height() > 10;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    tvtest::TestRoot root;
    tv::Identity identity;
    tv::Skin skin;
    std::unique_ptr<tv::editor::ProductStore> store;
    tv::editor::StoreLoad loaded;
    std::unique_ptr<tv::editor::EditorWindow> window;
    std::vector<Shown> shown;
    std::deque<int> answers;
};

} // namespace edtest
