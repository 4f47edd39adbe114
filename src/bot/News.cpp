/*
 * Prepares news text for display. One function brings all separators to CR LF; the other trims the
 * end, splits the text into lines and builds the panel's HTML, escaping each line piece by piece
 * while its web addresses become links.
 */
#include "News.h"

#include <QRegularExpression>
#include <QStringList>

namespace varnix {

namespace {
const QString Signature = QStringLiteral("Vivodarevu Ded Official - ");
const QString SignatureLinkText = QStringLiteral("Varnix");

QString WithoutTrailingControls(QString text)
{
    qsizetype end = text.size();
    // Code 32 is the space, so trailing tabs and line breaks go as well, and a blank text becomes
    // empty.
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    text.truncate(end);
    return text;
}

QString Link(const QString &target, const QString &shown)
{
    // One arg call fills both places, so a sequence such as %20 inside an address is not taken for
    // a placeholder.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), shown.toHtmlEscaped());
}

// An address ends at white space or at characters that cannot stand in one
// unescaped; punctuation that ends the sentence around it is not part of it.
QString LinkedLine(const QString &line)
{
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closingPunctuation(QStringLiteral(R"([.,;:!?)\]}'"]+$)"));
    QString html;
    qsizetype done = 0;
    for (auto it = address.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        QString shown = match.captured();
        shown.remove(closingPunctuation);
        // Nothing is left after the prefix. As done stays put, the skipped text comes out with the
        // next piece.
        if (shown.compare(QStringLiteral("www."), Qt::CaseInsensitive) == 0 ||
            shown.endsWith(QStringLiteral("://")))
            continue;
        const bool bare = shown.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
        html += line.mid(done, match.capturedStart() - done).toHtmlEscaped();
        html += Link(bare ? QStringLiteral("http://") + shown : shown, shown);
        done = match.capturedStart() + shown.size();
    }
    return html + line.mid(done).toHtmlEscaped();
}
} // namespace

QString NormalizeNewsBreaks(const QString &text)
{
    QString result = text;
    // CR LF shrinks first; otherwise its CR would become a second LF and one break would turn into
    // two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\t'), QLatin1Char('\n'));
    result.replace(QLatin1Char('|'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}

QString NewsPanelHtml(const QString &text, const QString &website)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString &line : WithoutTrailingControls(text).split(lineBreak))
        lines << LinkedLine(line);
    lines << QString() << Signature.toHtmlEscaped() + Link(website, SignatureLinkText);
    // pre-wrap keeps runs of spaces the way the text has them.
    return QStringLiteral("<div style=\"white-space: pre-wrap\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</div>");
}

} // namespace varnix
