#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

// What the save schedule reads the time from and waits on: a steady clock in
// milliseconds and one wake-up at a time.
class SaveClock {
public:
    virtual ~SaveClock() = default;
    virtual qint64 Now() const = 0;
    // `wake` runs once at `when`, in place of any wake-up asked for before.
    virtual void WakeAt(qint64 when, std::function<void()> wake) = 0;
    virtual void Cancel() = 0;
};

// When the background save runs: a fixed time after the first change that
// is not on disk yet, however many changes follow, so that steady work is
// saved too. The changes of a short burst still make one save.
class SaveSchedule {
public:
    explicit SaveSchedule(std::function<void()> save);
    ~SaveSchedule();
    SaveSchedule(const SaveSchedule&) = delete;
    SaveSchedule& operator=(const SaveSchedule&) = delete;

    int Delay() const { return delay_; }
    void SetDelay(int msecs) { delay_ = msecs; }
    // The real clock unless another is set.
    void SetClock(std::shared_ptr<SaveClock> clock);

    // A change: the first one not on disk sets when the save is due.
    void Changed();
    // Everything is on disk (a save went through, or was made by another
    // path): the next change waits again.
    void Done();
    // When the save is due on the clock, or nothing while no change waits.
    std::optional<qint64> Due() const { return due_; }

private:
    void wake();

    std::function<void()> save_;
    std::shared_ptr<SaveClock> clock_;
    int delay_ = 0;
    std::optional<qint64> due_;
};

// The clock of a running program.
class SteadySaveClock : public SaveClock {
public:
    SteadySaveClock();
    qint64 Now() const override { return started_.elapsed(); }
    void WakeAt(qint64 when, std::function<void()> wake) override;
    void Cancel() override;

private:
    QElapsedTimer started_;
    QTimer timer_;
    std::function<void()> wake_;
};
