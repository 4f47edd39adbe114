#include "FuzzInput.h"
#include "bot/News.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = varnix::NormalizeNewsBreaks(FuzzText(data, size));
    // Every line break of the result is CR LF, and no separator is left.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t' || c == u'|' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ||
            (c == u'\n' && (i == 0 || text[i - 1] != u'\r')))
            __builtin_trap();
    }
    return 0;
}
