/*
 * Builds a form around one name field and lets it close as accepted only when the caller's check
 * returns an empty text. The two start buttons exist only when there is a name to copy from;
 * otherwise copy_ stays null, and CopyCurrent() answers false. OK reaches the accept() override
 * through the button box's signal, while Cancel goes straight to reject(). The caller reads the
 * answers from the dialog object after exec() returns.
 */
#include "Unit1/UserDialog.h"

#include "Base/Isolated.h"
#include "Platform/Vcl/TApplication.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

UserDialog::UserDialog(QWidget* owner, const QString& title, const QString& name,
                       const QString& copyFrom, std::function<QString(const QString&)> check)
    : QDialog(owner), check_(std::move(check)) {
    setObjectName(QStringLiteral("UserDialog"));
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_WindowPropagation); // the window's font
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(name, this);
    name_->setObjectName(QStringLiteral("UserName"));
    name_->selectAll();
    auto* label = new QLabel(QStringLiteral("名前(&M):"), this);
    label->setBuddy(name_);
    form->addRow(label, name_);
    layout->addLayout(form);
    if (!copyFrom.isEmpty()) {
        auto* empty = new QRadioButton(QStringLiteral("空で始める(&E)"), this);
        empty->setObjectName(QStringLiteral("StartEmpty"));
        // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
        // clears the other.
        empty->setChecked(true);
        copy_ = new QRadioButton(
            QStringLiteral("「%1」の今の値をコピーして始める(&C)").arg(Isolated(copyFrom)), this);
        copy_->setObjectName(QStringLiteral("StartCopy"));
        layout->addWidget(empty);
        layout->addWidget(copy_);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &UserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &UserDialog::reject);
    layout->addWidget(buttons);
    name_->setFocus();
}

QString UserDialog::Name() const {
    return name_->text();
}

bool UserDialog::CopyCurrent() const {
    return copy_ && copy_->isChecked();
}

void UserDialog::accept() {
    // Calling an empty std::function would throw, so without a check every name passes.
    const QString problem = check_ ? check_(Name()) : QString();
    if (problem.isEmpty()) return QDialog::accept();
    Application->ShowWarning(Application->BoxCaption(), problem);
    name_->setFocus();
    name_->selectAll();
}
