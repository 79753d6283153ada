#include "Unit1/Storable.h"

#include "Base/Exception.h"
#include "Base/Isolated.h"

#include <QList>

namespace {

// A control character (a NUL, an escape, U+0080-U+009F) is no part of what
// a form takes, and a NUL would end the text for many a program that reads
// the file; a tab is kept.
QString controlProblem(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\t')
            return QStringLiteral("制御文字 (U+%1) は登録できません")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    return {};
}

} // namespace

std::optional<AnsiString> StorableText(const QString& text, QString* problem) {
    if (const QString control = controlProblem(text); !control.isEmpty()) {
        if (problem) *problem = control;
        return std::nullopt;
    }
    if (std::optional<AnsiString> bytes = Cp932::encode(text)) return bytes;
    for (int i = 0; i < text.size();) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!Cp932::encode(ch)) {
            const QString code = QString::number(ch.toUcs4().value(0), 16).toUpper();
            if (problem)
                *problem = QStringLiteral("「%1」(U+%2) は保存できない文字です")
                               .arg(Isolated(ch), code.rightJustified(4, u'0'));
            break;
        }
        i += n;
    }
    return std::nullopt;
}

AnsiString Storable(const QString& text, bool unicodeFile) {
    if (const QString control = controlProblem(text); !control.isEmpty()) throw Exception(control);
    if (unicodeFile) return Cp932::encodeCarrying(text);
    QString problem;
    if (std::optional<AnsiString> bytes = StorableText(text, &problem)) return *bytes;
    throw Exception(problem);
}
