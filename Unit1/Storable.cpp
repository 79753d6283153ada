#include "Unit1/Storable.h"

#include "Base/Exception.h"

#include <QList>

std::optional<AnsiString> StorableText(const QString& text, QString* problem) {
    if (std::optional<AnsiString> bytes = Cp932::encode(text)) return bytes;
    for (int i = 0; i < text.size();) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!Cp932::encode(ch)) {
            const QString code = QString::number(ch.toUcs4().value(0), 16).toUpper();
            if (problem)
                *problem = QStringLiteral("「%1」(U+%2) は保存できない文字です")
                               .arg(ch, code.rightJustified(4, u'0'));
            break;
        }
        i += n;
    }
    return std::nullopt;
}

AnsiString Storable(const QString& text, bool unicodeFile) {
    if (unicodeFile) return Cp932::encodeCarrying(text);
    QString problem;
    if (std::optional<AnsiString> bytes = StorableText(text, &problem)) return *bytes;
    throw Exception(problem);
}
