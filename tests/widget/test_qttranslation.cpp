// Qt's own texts follow the system locale: a text field's context menu in
// Japanese under a Japanese locale.
#include "Platform/Vcl/QtTranslation.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <memory>

class QtTranslationTest : public QObject {
    Q_OBJECT
private slots:
    void contextMenuOfATextFieldIsJapanese() {
        QLineEdit edit;
        const std::unique_ptr<QMenu> english(edit.createStandardContextMenu());
        QStringList before;
        for (QAction* a : english->actions())
            if (!a->isSeparator()) before << a->text().section(u'\t', 0, 0); // without the shortcut
        QVERIFY(before.contains(QStringLiteral("&Undo")));

        QVERIFY(InstallQtTranslation());
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList after;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) after << a->text().section(u'\t', 0, 0);
        QCOMPARE(after.size(), before.size());
        // Every item translated, its access key kept: "元に戻す(&U)" for "&Undo".
        for (int i = 0; i < after.size(); ++i) {
            QVERIFY2(after[i] != before[i], qPrintable(after[i]));
            QVERIFY2(after[i].contains(QRegularExpression(
                         QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"))),
                     qPrintable(after[i]));
        }
    }
};

int main(int argc, char** argv) {
    // The system locale as a Japanese desktop sets it, before Qt reads it.
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANG", "ja_JP.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    QtTranslationTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_qttranslation.moc"
