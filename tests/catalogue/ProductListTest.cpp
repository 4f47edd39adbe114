/*
 * Drives the product drop-down of a real TmainForm against local servers and compares its entries,
 * status line and message boxes with what those servers gave. Tests that go through ProductServers
 * set up the replies before Open(), since opening the window already asks for them. Two tests
 * build TmainForm themselves with AfterFirstPaint and wait for Timer1 to become active, which
 * marks the end of the start-up requests. LoadProductList is also called directly, and then the
 * list comes without the placeholder that the opened window shows first.
 */
#include "catalogue/ProductList.h"
#include "support/ProductServers.h"
#include "support/Waiting.h"
#include "support/WindowControls.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace varnix;
using namespace varnix::test;

namespace {
// The list is expected to show the name under PR1 and not the one under PR0. A manifest with PR0
// alone gives no bot entry at all, as a later test checks.
const QByteArray BotManifest = R"xml(<?xml version="1.0"?>
<Bot>
  <PR0><PName Value="Quorvatin(ru)"/></PR0>
  <PR1><PName Value="Quorvatin(en)"/><PNews Value="n"/></PR1>
</Bot>)xml";

// Three of the six products belong in an English list. "pt", a missing language and "EN" all drop
// out, so the match is exact and minds letter case. Harvest is there twice because duplicates are
// kept, in document order.
const QByteArray Catalogue = R"(<Catalogue>
  <Products>
    <P language="en" name="Harvest" info=""/>
    <P language="pt" name="Colheita" info=""/>
    <P name="No language" info=""/>
    <P language="EN" name="Wrong case" info=""/>
    <P language="en" name="Market" info=""/>
    <P language="en" name="Harvest" info=""/>
  </Products>
</Catalogue>)";

// Text and tag are compared together, so a product with the right name but the wrong tag fails.
// The defaulted operator is what lets whole vectors be compared.
struct Entry {
    QString text;
    int tag;
    bool operator==(const Entry &other) const = default;
};

// Reads the box in display order. An item without a tag reads as 0, because toInt() gives 0 for an
// invalid QVariant.
std::vector<Entry> Entries(const TmainForm &form)
{
    std::vector<Entry> entries;
    for (int i = 0; i < Controls(form).cbSelectProduct->count(); ++i)
        entries.push_back({Controls(form).cbSelectProduct->itemText(i),
                           Controls(form).cbSelectProduct->itemData(i, ProductTagRole).toInt()});
    return entries;
}

// Runs `onEvent` whenever the watched object receives an event of the type.
class TEventWatch final : public QObject {
public:
    // The callbacks capture locals by reference. Declare those locals and the watched form before
    // the watch, so that the watch is destroyed first.
    TEventWatch(QObject &watched, QEvent::Type type, std::function<void()> onEvent)
        : FType(type), FOnEvent(std::move(onEvent))
    {
        watched.installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter runs before the watched object handles the event, so the callback sees
        // the form as it was just before it painted.
        if (event->type() == FType)
            FOnEvent();
        // Returning true would swallow the event, and the form would never get its paint.
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FOnEvent;
};

// googletest finds this by argument-dependent lookup and prints a failed comparison as text/tag
// instead of raw bytes.
void PrintTo(const Entry &entry, std::ostream *out) { *out << entry.text.toStdString() << "/" << entry.tag; }

const Entry Placeholder{QStringLiteral("Select product / script"), PlaceholderTag};
const Entry BotEntry{QStringLiteral("Quorvatin(en)"), BotProductTag};

TEST(ProductList, StartsWithThePlaceholderTheBotAndTheProductsOfTheLanguage)
{
    ProductServers servers;
    servers.ServeBotManifest(BotManifest);
    servers.ServeCatalogue(Catalogue);
    const auto form = servers.Open();
    const std::vector<Entry> expected{Placeholder,
                                      BotEntry,
                                      {QStringLiteral("Harvest"), CatalogueProductTag},
                                      {QStringLiteral("Market"), CatalogueProductTag},
                                      {QStringLiteral("Harvest"), CatalogueProductTag}};
    EXPECT_EQ(Entries(*form), expected);
    EXPECT_EQ(Controls(*form).cbSelectProduct->currentIndex(), 0);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: select product / script"));
    EXPECT_TRUE(servers.program.boxes.shown.empty());
}

TEST(ProductList, WithoutTheBotHostNoProductIsOfferedAtAll)
{
    ProductServers servers;
    servers.ServeCatalogue(Catalogue);
    // The first argument is for the catalogue host and the second for the bot host, so here only
    // the catalogue can be reached.
    const auto form = servers.Open(true, false);
    EXPECT_EQ(Entries(*form), std::vector<Entry>{Placeholder});
    // The start-up check of the updater's own build asks the catalogue host.
    const auto before = servers.catalogue.Requests().size();
    // This direct call empties the list and does not put the placeholder back, so the count falls
    // from 1 to 0.
    form->Products().LoadProductList(QStringLiteral("en"));
    EXPECT_EQ(Controls(*form).cbSelectProduct->count(), 0);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: error while checking for updates"));
    EXPECT_EQ(servers.catalogue.Requests().size(), before) << "the catalogue is not asked for products";
}

TEST(ProductList, WithoutTheCatalogueHostTheBotEntryStandsAlone)
{
    ProductServers servers;
    servers.ServeBotManifest(BotManifest);
    const auto form = servers.Open(false, true);
    EXPECT_EQ(Entries(*form), (std::vector<Entry>{Placeholder, BotEntry}));
    form->Products().LoadProductList(QStringLiteral("en"));
    EXPECT_EQ(Entries(*form), std::vector<Entry>{BotEntry});
    // -1 means nothing is selected although the list holds an entry: loading leaves the selection
    // open.
    EXPECT_EQ(Controls(*form).cbSelectProduct->currentIndex(), -1);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: error while checking for updates"));
}

TEST(ProductList, WithoutTheBotsKeyTheCatalogueIsStillListed)
{
    ProductServers servers;
    servers.ServeBotManifest(R"xml(<Bot><PR0><PName Value="Quorvatin(ru)"/></PR0></Bot>)xml");
    servers.ServeCatalogue(R"(<C><Products><P language="en" name="Market"/></Products></C>)");
    const auto form = servers.Open();
    EXPECT_EQ(Entries(*form),
              (std::vector<Entry>{Placeholder, {QStringLiteral("Market"), CatalogueProductTag}}));
}

// The program's own window shows before it asks a server anything, so that
// a slow server does not keep it from showing; the list then fills in, and
// the check for a newer build follows it.
TEST(ProductList, TheProgramsWindowAsksTheServersOnceItHasBeenPainted)
{
    ProductServers servers;
    servers.ServeBotManifest(BotManifest);
    servers.ServeCatalogue(Catalogue);
    // Built by hand rather than with Open(), so that the state before show() can be checked.
    TmainForm form(servers.program.Services(servers.catalogue.Host(), servers.bot.Host()),
                   TmainForm::ServerRequests::AfterFirstPaint);
    EXPECT_EQ(Entries(form), std::vector<Entry>{Placeholder});
    EXPECT_EQ(Controls(form).cbSelectProduct->currentIndex(), 0);
    EXPECT_EQ(Controls(form).lblStatus->text(), Text("Status: updating list of products"));
    EXPECT_FALSE(form.Tray().Timer1->isActive());
    std::optional<std::size_t> askedAtFirstPaint;
    // A window may be painted more than once, and only the first paint counts. The optional tells
    // "not painted yet" from "no requests so far".
    TEventWatch firstPaint(form, QEvent::Paint, [&] {
        if (!askedAtFirstPaint)
            askedAtFirstPaint = servers.bot.Requests().size() + servers.catalogue.Requests().size();
    });
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return form.Tray().Timer1->isActive(); }));
    // An empty optional is not equal to 0, so this also fails if no paint was seen.
    EXPECT_EQ(askedAtFirstPaint, 0u);
    // Five is the placeholder, the bot and the three English products.
    EXPECT_EQ(Entries(form).size(), 5u);
    EXPECT_EQ(Entries(form)[1], BotEntry);
    EXPECT_EQ(Controls(form).cbSelectProduct->currentIndex(), 0);
    EXPECT_EQ(Controls(form).lblStatus->text(), Text("Status: select product / script"));
    EXPECT_EQ(servers.bot.Requests().size(), 1u) << "asked once, after the first paint only";
    EXPECT_EQ(servers.catalogue.Requests().size(), 2u) << "the list, then the check for a newer build";
}

// A server that takes the connection and never answers keeps nothing from
// showing: the window is painted at once, with the placeholder and the
// status that says the list is on its way, and stays so until the
// servers' silence runs out.
TEST(ProductList, ASilentServerDoesNotDelayTheWindow)
{
    // One server stands in for both hosts, and every path on it stalls.
    LoopbackHttpServer silent;
    silent.ServeUnlisted(Route::Stall());
    TestProgram program;
    // Longer than the window may take, so that a window that waited for
    // the server could not pass.
    program.timeouts.receive = std::chrono::seconds(4);
    QElapsedTimer clock;
    clock.start();
    TmainForm form(program.Services(silent.Host(), silent.Host()),
                   TmainForm::ServerRequests::AfterFirstPaint);
    std::optional<qint64> paintedAfterMs;
    std::vector<Entry> entriesAtPaint;
    QString statusAtPaint;
    TEventWatch firstPaint(form, QEvent::Paint, [&] {
        if (paintedAfterMs)
            return;
        paintedAfterMs = clock.elapsed();
        entriesAtPaint = Entries(form);
        statusAtPaint = Controls(form).lblStatus->text();
    });
    form.show();
    // The timer starts only after the silent requests have run out. At 4 seconds for each silence,
    // 20 seconds leaves room for five of them.
    ASSERT_TRUE(WaitUntil([&] { return form.Tray().Timer1->isActive(); }, 20000));
    ASSERT_TRUE(paintedAfterMs);
    EXPECT_LT(*paintedAfterMs, 2000);
    EXPECT_EQ(entriesAtPaint, std::vector<Entry>{Placeholder});
    EXPECT_EQ(statusAtPaint, Text("Status: updating list of products"));
    EXPECT_FALSE(silent.Requests().empty());
}

struct BrokenCatalogue {
    const char *name;
    QByteArray manifest;
};

class ProductListErrors : public ::testing::TestWithParam<BrokenCatalogue> {};

// A catalogue the list cannot read is reported in one box; the entries
// found before it stay, and the status line keeps the listing text.
TEST_P(ProductListErrors, AreShownInABoxAndKeepTheEntriesFoundBefore)
{
    ProductServers servers;
    servers.ServeBotManifest(BotManifest);
    servers.ServeCatalogue(GetParam().manifest);
    const auto form = servers.Open();
    // Opening the window has already read the broken catalogue, so its boxes are dropped and the
    // one counted below comes from the direct call.
    servers.program.boxes.shown.clear();
    form->Products().LoadProductList(QStringLiteral("en"));
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_TRUE(servers.program.boxes.shown[0].text.startsWith(QStringLiteral("GetProductNames: ")))
        << servers.program.boxes.shown[0].text.toStdString();
    // The prefix alone is not enough: a reason has to follow it.
    EXPECT_GT(servers.program.boxes.shown[0].text.size(), QStringLiteral("GetProductNames: ").size());
    // The bot is at index 0 because the direct call adds no placeholder.
    EXPECT_EQ(Entries(*form)[0], BotEntry);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: updating list of products"));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The last manifest has a good product before the nameless one, so reading fails
// midway and not at the start.
INSTANTIATE_TEST_SUITE_P(
    ProductList, ProductListErrors,
    ::testing::Values(BrokenCatalogue{"NotXml", "<Catalogue><Products>"},
                      BrokenCatalogue{"NoProducts", "<Catalogue><Updater/></Catalogue>"},
                      BrokenCatalogue{
                          "NamelessProductOfTheLanguage",
                          R"(<C><Products><P language="en" name="A"/><P language="en"/></Products></C>)"}),
    [](const auto &row) { return std::string(row.param.name); });
} // namespace
