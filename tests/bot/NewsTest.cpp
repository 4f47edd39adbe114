/*
 * Tests the way from raw news text to the panel. NormalizeNewsBreaks turns the separators into
 * CRLF, NewsPanelHtml escapes the text, adds links and appends the signature, and ShowNews puts
 * the result into the window. Most tests render the HTML in a QTextDocument and compare visible
 * text and links, so they do not depend on the exact markup. The last one uses a real form,
 * because scrolling needs a laid-out widget.
 */
#include "bot/News.h"
#include "BuildSettings.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include "support/ClosedPort.h"
#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

namespace {
// Both hosts of the form are set to this one, so the news test does not rely on any server.
const QString NoServer = ClosedHost();
const QString SignatureLine = QStringLiteral("Vivodarevu Ded Official - Varnix");

struct BreakCase {
    const char *name;
    QString raw;
    QString normalized;
};

class NormalizeNewsBreaksTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(NormalizeNewsBreaksTest, EverySeparatorEndsALineWithCrLf)
{
    EXPECT_EQ(NormalizeNewsBreaks(GetParam().raw), GetParam().normalized);
}

// CR followed by LF counts as one break, but LF followed by CR as two, since neither character
// completes a pair. Adjacent separators are not merged either: two tabs give an empty line.
INSTANTIATE_TEST_SUITE_P(
    News, NormalizeNewsBreaksTest,
    ::testing::Values(BreakCase{"PipeAndTab", QStringLiteral("Line1|Line2\tLine3"),
                                QStringLiteral("Line1\r\nLine2\r\nLine3")},
                      BreakCase{"CrLfStaysOneBreak", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
                      BreakCase{"LoneCrAndLf", QStringLiteral("a\rb\nc"), QStringLiteral("a\r\nb\r\nc")},
                      BreakCase{"LfCrIsTwoBreaks", QStringLiteral("a\n\rb"), QStringLiteral("a\r\n\r\nb")},
                      BreakCase{"TwoTabsGiveAnEmptyLine", QStringLiteral("a\t\tb"),
                                QStringLiteral("a\r\n\r\nb")},
                      BreakCase{"NothingToDo", QStringLiteral("plain"), QStringLiteral("plain")}),
    [](const auto &row) { return std::string(row.param.name); });

// What the panel shows, line by line, and the addresses its links lead to.
struct Panel {
    QString text;
    // Each entry reads "address <- visible text", so one comparison covers both where a link leads
    // and which words carry it.
    QStringList links;
};

// Parses the HTML with Qt's own rich text engine, then walks every fragment of every block. A
// fragment is a run of text with one character format, so a link of uniform format yields one
// entry.
Panel Render(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    Panel panel{document.toPlainText(), {}};
    for (auto block = document.begin(); block != document.end(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                panel.links << it.fragment().charFormat().anchorHref() + QStringLiteral(" <- ") +
                                   it.fragment().text();
    return panel;
}

TEST(News, PanelEndsWithTheSignatureLinkedToTheWebsite)
{
    const Panel panel =
        Render(NewsPanelHtml(QStringLiteral("Hello"), QStringLiteral("https://maker.example/")));
    EXPECT_EQ(panel.text, QStringLiteral("Hello\n\n") + SignatureLine);
    // Only the word Varnix is linked, not the whole signature line.
    EXPECT_EQ(panel.links, QStringList{QStringLiteral("https://maker.example/ <- Varnix")});
}

TEST(News, TrailingBlanksAndBreaksAreDroppedBeforeTheSignature)
{
    // The tail mixes spaces, a tab, line breaks and a control character. All of it must go, or the
    // gap before the signature would vary with the news.
    const Panel panel = Render(NewsPanelHtml(QStringLiteral("News  \t\r\n\r\n \x01"), QStringLiteral("w")));
    EXPECT_EQ(panel.text, QStringLiteral("News\n\n") + SignatureLine);
}

TEST(News, MarkupInTheTextIsShownAsTextNotObeyed)
{
    // The text has to be escaped before it is placed in the HTML; otherwise the tags would vanish
    // from the visible text and the anchor would add a second link.
    const Panel panel =
        Render(NewsPanelHtml(QStringLiteral("<b>x</b> & <a href=\"y\">z</a>"), QStringLiteral("w")));
    EXPECT_TRUE(panel.text.startsWith(QStringLiteral("<b>x</b> & <a href=\"y\">z</a>\n")));
    EXPECT_EQ(panel.links.size(), 1); // the signature's only
}

TEST(News, WebAddressesInTheTextBecomeLinks)
{
    const Panel panel = Render(
        NewsPanelHtml(QStringLiteral("See https://a.example/x?y=1&z=2, or www.b.example. Not http:// alone"),
                      QStringLiteral("w")));
    EXPECT_TRUE(panel.text.startsWith(
        QStringLiteral("See https://a.example/x?y=1&z=2, or www.b.example. Not http:// alone\n")));
    EXPECT_EQ(panel.links,
              (QStringList{QStringLiteral("https://a.example/x?y=1&z=2 <- https://a.example/x?y=1&z=2"),
                           QStringLiteral("http://www.b.example <- www.b.example"),
                           QStringLiteral("w <- Varnix")}));
}

TEST(News, RunsOfSpacesInsideTheTextAreKept)
{
    // HTML rendering normally collapses a run of blanks into one, so the panel's markup has to
    // preserve them.
    EXPECT_TRUE(Render(NewsPanelHtml(QStringLiteral("a    b"), QStringLiteral("w")))
                    .text.startsWith(QStringLiteral("a    b\n")));
}

TEST(News, ShowNewsReplacesThePanelAndScrollsToTheTop)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    QString longNews;
    for (int line = 0; line < 100; ++line)
        longNews += QStringLiteral("line %1\r\n").arg(line);
    form.show();
    form.Products().View().ShowNews(longNews);
    // The scroll range is known only after the shown window has been laid out, which happens while
    // events are processed.
    QCoreApplication::processEvents();
    QScrollBar *scroll = Controls(form).memInfo->verticalScrollBar();
    // Without a range the position would be 0 anyway and the scroll check below would prove
    // nothing.
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    form.Products().View().ShowNews(longNews + QStringLiteral("more"));
    EXPECT_EQ(scroll->value(), 0);
    // A much shorter text follows the long one, so leftovers of the earlier news would show in the
    // comparison.
    form.Products().View().ShowNews(NormalizeNewsBreaks(QStringLiteral("Line1|Line2\tLine3")));
    EXPECT_EQ(Controls(form).memInfo->toPlainText(),
              QStringLiteral("Line1\nLine2\nLine3\n\n") + SignatureLine);
    EXPECT_TRUE(Controls(form).memInfo->isReadOnly());
    EXPECT_TRUE(Controls(form).memInfo->toHtml().contains(QString::fromUtf8(build::Website)));
}
} // namespace
