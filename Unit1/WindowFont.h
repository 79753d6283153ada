#pragma once
// The 12-pixel window font every control uses. Header-only: the start-up
// baseline in bench/ shows its label in the same font without the program.
#include <QFont>
#include <QString>
#include <QStringList>

inline QFont WindowFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setPixelSize(12);
    return font;
}
