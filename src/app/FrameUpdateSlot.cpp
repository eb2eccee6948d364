/*
 * Keeps the scheduler a target was put on, and compares that pointer with the existing driver's
 * scheduler before calling through it, because it dangles once its driver is destroyed.
 */
#include "app/FrameUpdateSlot.h"

#include "eng/FrameDriver.h"
#include "eng/Scheduler.h"

void FrameUpdateSlot::Schedule(eng::Ref* target, int priority) {
    eng::Scheduler* scheduler = eng::FrameDriver::shared()->getScheduler();
    if (on_ && on_ != scheduler) Unschedule(target);
    on_ = scheduler;
    on_->scheduleUpdateForTarget(target, priority, false);
}

void FrameUpdateSlot::Unschedule(eng::Ref* target) {
    if (!on_) return;
    eng::FrameDriver* driver = eng::FrameDriver::existing();
    if (driver && driver->getScheduler() == on_) on_->unscheduleUpdateForTarget(target);
    on_ = nullptr;
}
