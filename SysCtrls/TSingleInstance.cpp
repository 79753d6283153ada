#include "SysCtrls/TSingleInstance.h"

#include "Platform/System/DesktopSession.h"
#include "Platform/System/InstanceSocket.h"
#include "Platform/Vcl/TApplication.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

// Window texts are read into an 80-byte buffer with a count of 79.
constexpr qsizetype MaxRead = 78;

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Ignores the case of a to z only; every other byte must match exactly.
bool sameIgnoringAsciiCase(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

} // namespace

TSingleInstance::TSingleInstance(TComponent* owner) : TComponent(owner) {
    ErrorMessage = Cp932::encode(QStringLiteral("すでに起動されています")).value();
    if (++Application->InstanceMark().Guards > 1) {
        // The destructor will not run for a half-built guard.
        --Application->InstanceMark().Guards;
        throw EMultiSingleInstance(QStringLiteral("Only single component allowed"));
    }
    if (Designing())
        UniqueName = "Ident" + QByteArray::number(QRandomGenerator::global()->bounded(10000));
}

TSingleInstance::~TSingleInstance() {
    // The mark is not given back here: it lasts until the process ends.
    --Application->InstanceMark().Guards;
}

void TSingleInstance::Loaded() {
    TComponent::Loaded();
    // A copy that holds the mark would otherwise find itself running.
    if (Designing() || FMutex) return;
    const TInstanceMark::TTake take = Application->InstanceMark().Take(UniqueName);
    if (take != TInstanceMark::TTake::tkHeld) {
        FMutex = take == TInstanceMark::TTake::tkTaken;
        if (FMutex) SysCtrls::ServeLaterStarts();
        return;
    }
    if (OnDuplicate) OnDuplicate(this);
    switch (DupInstAction) {
    case diActivateFirst:
        SysCtrls::ActivateFirstInstance();
        Application->Terminate();
        break;
    case diException:
        throw EMultiAppInstance(Cp932::decode(ErrorMessage));
    case diTerminate:
        Application->Terminate();
        break;
    }
}

namespace SysCtrls {

AnsiString TitleSought(const AnsiString& exeName) {
    const AnsiString name = exeName.mid(exeName.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

void ServeLaterStarts() {
    using namespace InstanceSocket;
    Serve(QueryRequest.chopped(1), [](const QByteArray& argument) {
        if (!argument.isEmpty()) return QByteArray();
        const QByteArray title = Application ? QFile::encodeName(Application->Title()) : "";
        return ApplicationClass + '\0' + title + '\0';
    });
    // A token that cannot be one is not passed on; the copy still comes forward.
    Serve(ActivateRequest, [](const QByteArray& token) {
        DesktopSession::BringForward(token, [] {
            if (Application) Application->BringBack();
        });
        return QByteArray();
    });
}

void ActivateFirstInstance() {
    TFindRecord record;
    record.Title = TitleSought(Application->ExeName());
    TInstanceMark& mark = Application->InstanceMark();
    mark.EnumWindows(
        [&record](CopyWindow window) { return FindFirstInstanceProc(window, record); });
    if (record.Window != 0) mark.FirstInstanceWindow = record.Window;
}

bool FindFirstInstanceProc(CopyWindow window, TFindRecord& record) {
    TInstanceMark& mark = Application->InstanceMark();
    if (!sameIgnoringAsciiCase(mark.ClassName(window).left(MaxRead), "TApplication")) return true;
    if (window == mark.ApplicationHandle()) return true;
    if (!sameIgnoringAsciiCase(mark.WindowText(window).left(MaxRead), record.Title)) return true;
    record.Window = window;
    return false;
}

} // namespace SysCtrls
