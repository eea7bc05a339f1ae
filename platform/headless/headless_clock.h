#pragma once
// The manual clock of the headless back end. Time stands still except when a
// test moves it, and every read moves it on by a fixed step, so that a busy
// wait on the clock ends after a known number of reads; a sleep of some
// milliseconds moves it on by its length.

// Installs the manual clock at 1 s (a counter never reads 0), with `step_ns`
// added after every read.
void headless_clock_manual(long long step_ns);
// Back to the system's monotonic clock.
void headless_clock_system();
void headless_clock_advance(long long ns);
long long headless_clock_now();
// The counter value the last plat_sleep_until slept to, 0 when none did
// since headless_clock_manual. Such a sleep does not move the manual clock:
// the reads that follow it do.
long long headless_clock_slept_until();
// Called after every sleep on the manual clock, for a test that plays a
// device in step with it; null removes it. Kept across headless_clock_manual.
void headless_clock_set_sleep_hook(void (*hook)(void* ctx), void* ctx);
// Without a high-resolution counter (frequency 0): only milliseconds.
void headless_clock_without_counter(bool without);
