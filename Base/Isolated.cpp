/*
 * Wraps a text in one pass, counting the isolates it leaves open.
 */
#include "Base/Isolated.h"

QString Isolated(const QString& text) {
    constexpr char16_t LeftToRight = 0x2066, RightToLeft = 0x2067, FirstStrong = 0x2068,
                       End = 0x2069;
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(FirstStrong);
    qsizetype open = 0;
    for (const QChar c : text) {
        if (c == LeftToRight || c == RightToLeft || c == FirstStrong) {
            ++open;
        } else if (c == End) {
            if (open == 0) continue;
            --open;
        }
        out += c;
    }
    // One end for each isolate still open, then ours: a text with a single unclosed U+2067 gets
    // two.
    out += QString(open + 1, QChar(End));
    return out;
}
