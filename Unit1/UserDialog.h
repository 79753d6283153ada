#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QRadioButton;

// Asks for a user's name; for a new user also whether to start empty or
// with the current user's current values (a family shares the address).
// OK takes the name only when `check` finds nothing wrong with it; what it
// finds is said, and the dialog stays for the name to be mended.
class UserDialog : public QDialog {
    Q_OBJECT
public:
    // `copyFrom`: the current user's name, to offer the copy; empty to
    // offer none (a rename).
    UserDialog(QWidget* owner, const QString& title, const QString& name, const QString& copyFrom,
               std::function<QString(const QString&)> check);

    QString Name() const;
    bool CopyCurrent() const;

    void accept() override;

private:
    QLineEdit* name_;
    QRadioButton* copy_ = nullptr;
    std::function<QString(const QString&)> check_;
};
