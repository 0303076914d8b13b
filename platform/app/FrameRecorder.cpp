/*
 * Gathers what feeds a frame and writes it to a replay, with state dumps going to a separate file;
 * either output may be absent. Listeners fill two queues between frames, and play() drains them
 * around the runtime's frame. open() has to come before play() for anything to be written, and
 * finish() closes the recording.
 */
#include "app/FrameRecorder.h"

#include <cstdio>

#include "app/StateDump.h"
#include "app/Window.h"
#include "render/ImageEffectBackend.h"

namespace horde {

FrameRecorder::FrameRecorder(const WindowOptions& options, Runtime& runtime) : options_(options), runtime_(runtime) {
  runtime_.set_ui_listener([this](const UiAction& a) { pending_ui_.push_back(a); });
  // What this device's graphics refused goes into the recording: the headless replay has
  // no graphics to ask, and must turn the same effects off.
  render::set_shader_refusal_listener([this](const std::string& file) { refused_shaders_.push_back(file); });
}

// The callback captures this, so it must not stay registered once the object is gone.
FrameRecorder::~FrameRecorder() { render::set_shader_refusal_listener({}); }

int FrameRecorder::open(std::string& error) {
  if (!options_.dump.empty()) {
    dump_.open(options_.dump, std::ios::app);
    if (!dump_) {
      error = "cannot write the dump file " + options_.dump;
      return 2;
    }
  }
  if (!options_.record.empty()) {
    recorder_ = ReplayWriter::open(options_.record, {options_.scene, options_.seed}, error);
    if (!recorder_) return 2;
  }
  return 0;
}

void FrameRecorder::play(FrameInput& next) {
  ReplayFrame recorded;
  if (recorder_) {
    recorded.dt = next.dt;
    recorded.keys = next.keys;
    recorded.look = next.look;
    recorded.walk = next.walk;
    recorded.weapon_steps = next.weapon_steps;
    recorded.ui = pending_ui_;
    recorded.dump = dump_after_ && dump_;
    // Written only on a change: starting from false, a switch to true is recorded once, then left
    // out until it flips back.
    if (runtime_.touch_controls() != touch_recorded_) recorded.touch = touch_recorded_ = runtime_.touch_controls();
  }
  recorded.settings = runtime_.take_setting_changes();
  // Cleared before the frame runs, so actions reported during it wait for the next record.
  pending_ui_.clear();
  runtime_.frame(next);
  // Taken after the frame, so refusals raised while it ran belong to this record.
  recorded.refused_shaders = std::move(refused_shaders_);
  refused_shaders_.clear();
  if (recorder_) recorder_->write(recorded);
  if (dump_after_) write_dump();
  dump_after_ = false;
}

void FrameRecorder::dump_now(const std::string& screen, const std::string& awaiting) {
  if (!dump_.is_open()) return;
  write_dump(true, screen, awaiting);
  if (recorder_) {
    ReplayFrame paused;
    paused.paused_dump = true;
    paused.screen = screen;
    paused.awaiting = awaiting;
    recorder_->write(paused);
  }
}

bool FrameRecorder::write_dump(bool screen_up, const std::string& screen, const std::string& awaiting) {
  // Having no dump file counts as success; after one failed write, later calls skip writing and
  // keep returning false.
  if (!dump_.is_open() || dump_failed_) return !dump_failed_;
  dump_ << dump_state(runtime_, screen_up, screen, awaiting).dump() << '\n' << std::flush;
  if (!dump_) {
    dump_failed_ = true;
    std::fprintf(stderr, "horde: cannot write the dump file %s (frame %lld)\n", options_.dump.c_str(),
                 static_cast<long long>(runtime_.clock().frame()));
  }
  return !dump_failed_;
}

int FrameRecorder::finish(std::string& error) {
  if (finished_) return 0;
  // Set before the work, so a second call returns 0 even if the first failed.
  finished_ = true;
  int status = write_dump() ? 0 : 1;
  if (recorder_ && !recorder_->finish()) {
    error = "the replay file " + options_.record + " could not be written completely";
    status = 1;
  }
  return status;
}

}  // namespace horde
