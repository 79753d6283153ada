#pragma once
// The single-instance guard: only one copy of the program runs; a later start
// reports itself, then ends (bringing the first copy forward), raises, or ends.
#include "Base/Exception.h"
#include "Base/Text.h"
#include "Platform/System/InstanceMark.h"
#include "Platform/Vcl/TComponent.h"

#include <cstdint>
#include <functional>

enum TDupInstAction : std::uint8_t { diActivateFirst, diException, diTerminate };

// A second guard in one process.
class EMultiSingleInstance : public Exception {
public:
    using Exception::Exception;
};

// A duplicate start with diException; the text is ErrorMessage.
class EMultiAppInstance : public Exception {
public:
    using Exception::Exception;
};

class TSingleInstance : public TComponent {
public:
    // Throws EMultiSingleInstance when another guard is alive in the process.
    explicit TSingleInstance(TComponent* owner);
    ~TSingleInstance() override;

    // Takes the mark, or handles the duplicate start by DupInstAction.
    void Loaded() override;

    TDupInstAction DupInstAction = diActivateFirst;
    AnsiString ErrorMessage; // Windows-932; "すでに起動されています"
    AnsiString UniqueName;   // Windows-932; the mark's name
    TNotifyEvent OnDuplicate;

    // Whether this guard took the mark; it keeps it until the process ends.
    bool HoldsMark() const { return FMutex; }

private:
    bool FMutex = false;
};

namespace SysCtrls {

// What the window search carries from window to window.
struct TFindRecord {
    AnsiString Title;      // the title sought
    CopyWindow Window = 0; // the window found
};

// The program file's name without its folder and without its extension
// (from the name's last ".").
AnsiString TitleSought(const AnsiString& exeName);

// What the copy that holds the mark answers a later start on its socket
// (InstanceSocket), for the newest application: "query" with its class
// name and title, "activate" by bringing it back, passing on the later
// start's activation token. Served from when the guard takes the mark.
void ServeLaterStarts();

// Looks for the first copy's application window by the title sought and
// keeps it in the mark's FirstInstanceWindow; unchanged when none is found.
void ActivateFirstInstance();

// One step of the search; false stops it with the window in the record.
bool FindFirstInstanceProc(CopyWindow window, TFindRecord& record);

} // namespace SysCtrls
