#pragma once
// 応募記録: the entry log's entries, newest first, filtered by person and
// by deadline; the result set, the page opened, an entry deleted.
#include <QDate>
#include <QWidget>
#include <functional>

class EntryLog;
class QComboBox;
class QLabel;
class QMenu;
class QRadioButton;
class QTableWidget;

class EntryLogWindow : public QWidget {
    Q_OBJECT
public:
    // The columns of the table.
    enum Column { When, Person, Site, Deadline, DaysLeft, Result, ColumnCount };

    EntryLogWindow(EntryLog& log, QWidget* parent);

    // The entries again, as the log now holds them.
    void Fill();
    // The days left to the deadline, said as the table says them.
    static QString DaysLeftText(QDate deadline, QDate today);
    // How many entries close today or within the next three days.
    static int ClosingSoon(EntryLog& log, QDate today);
    static QString ClosingSoonText(int count);

    // The log's index of the selected entry, or -1.
    qsizetype SelectedEntry() const;
    void SetResult(const QString& result);
    void OpenPage();
    void DeleteEntry();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    EntryLog& log_;
    QComboBox* person_ = nullptr;
    QRadioButton* open_ = nullptr;
    QRadioButton* all_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* note_ = nullptr;
    QMenu* menu_ = nullptr;
};
