/*
 * Runs the window's whole life inside one guarded call and turns the outcome into an exit code.
 * The end-request and display-loss callbacks borrow the form by raw pointer, so the order of
 * teardown matters. The hand-over path uses a TApplication of its own and builds no TForm1.
 */
#include "Unit1/Program.h"

#include "Platform/System/DisplayLoss.h"
#include "Platform/System/EndRequests.h"
#include "Platform/System/InstanceMark.h"
#include "Platform/System/LaunchFeedback.h"
#include "Platform/Vcl/TApplication.h"
#include "SysCtrls/SysCtrls.h"
#include "SysCtrls/TSingleInstance.h"
#include "Unit1/TForm1.h"

#include <QApplication>
#include <memory>
#include <optional>

int RunProgram(TApplication& application) {
    int code = 1;
    bool ran = false;
    try {
        ran = application.Guard([&] {
            SysCtrls::Initialize();
            auto form = std::make_unique<TForm1>();
            QApplication::setWindowIcon(form->windowIcon());
            application.SetMainForm(form.get());
            // A duplicate start ends as it is, saving nothing whatever asks it to end.
            std::optional<DisplayLossWatch> displayLoss;
            if (!application.Terminated()) {
                WatchEndRequests(form.get(), [f = form.get()] { f->EndSession(); });
                displayLoss.emplace([f = form.get()] { f->SaveBeforeLoss(); });
            }
            code = application.Run();
            // The watch must go before the form its callback points to; on an exception, reverse
            // declaration order does the same.
            displayLoss.reset();
            application.SetMainForm(nullptr);
            form.reset();
            SysCtrls::Finalize();
        });
    } catch (...) {
        application.ShowException(Exception(QStringLiteral("予期しないエラーが起きました")));
    }
    // If teardown throws after Run has put 0 in code, ran is still false and the result is 1.
    return ran ? code : 1;
}

bool HandOverToRunningCopy() {
    TApplication application; // the services, without the toolkit
    if (!application.InstanceMark().FindRunning(TForm1::SingleInstanceName)) return false;
    // What the window's guard does for a duplicate, without the window.
    SysCtrls::ActivateFirstInstance();
    SysCtrls::Finalize();
    LaunchFeedback::End();
    return true;
}
