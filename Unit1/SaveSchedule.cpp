#include "Unit1/SaveSchedule.h"

#include <algorithm>
#include <limits>
#include <utility>

SaveSchedule::SaveSchedule(std::function<void()> save)
    : save_(std::move(save)), clock_(std::make_shared<SteadySaveClock>()) {}

SaveSchedule::~SaveSchedule() {
    clock_->Cancel();
}

void SaveSchedule::SetClock(std::shared_ptr<SaveClock> clock) {
    clock_->Cancel();
    clock_ = std::move(clock);
    if (due_) clock_->WakeAt(*due_, [this] { wake(); });
}

void SaveSchedule::Changed() {
    // A later change joins the save already waiting: restarting the wait at
    // every change would put off the save for as long as the user works.
    if (due_) return;
    due_ = clock_->Now() + delay_;
    clock_->WakeAt(*due_, [this] { wake(); });
}

void SaveSchedule::Done() {
    due_.reset();
    clock_->Cancel();
}

void SaveSchedule::wake() {
    due_.reset();
    save_();
}

SteadySaveClock::SteadySaveClock() {
    started_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (wake_) std::exchange(wake_, {})();
    });
}

void SteadySaveClock::WakeAt(qint64 when, std::function<void()> wake) {
    wake_ = std::move(wake);
    timer_.start(int(std::clamp<qint64>(when - Now(), 0, std::numeric_limits<int>::max())));
}

void SteadySaveClock::Cancel() {
    timer_.stop();
    wake_ = {};
}
