#pragma once
#include <QString>

namespace varnix {

// Turns every line separator the news texts use (CR LF, CR, LF, TAB and
// "|") into CR LF; consecutive separators give empty lines.
QString NormalizeNewsBreaks(const QString &text);

// The info panel's document: the text without its trailing blanks and
// control characters, an empty line, and the signature line whose last
// words link to the maker's website. The text is escaped, and web
// addresses in it (http://, https://, www.) become links.
QString NewsPanelHtml(const QString &text, const QString &website);

} // namespace varnix
