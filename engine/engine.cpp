/*
 * Forwards every call to the one Passes object the engine owns, so callers of engine.h need not
 * see the passes' state.
 */
#include "engine/engine.h"

#include "engine/passes.h"

namespace velmora {

Engine::Engine(const RuleSet& rules, TrackTable& table) : passes_(std::make_unique<Passes>(rules, table)) {}
// Defined here, where Passes is complete: the unique_ptr must delete it, and engine.h only
// declares the class.
Engine::~Engine() = default;

void Engine::SetReport(EngineReport* report) { passes_->SetReport(report); }
PassResult Engine::ScanTracks(InStream& file, int workers) { return passes_->ScanTracks(file, workers); }
PassResult Engine::FilterPass(InStream& in, OutStream& out) { return passes_->FilterPass(in, out); }
PassResult Engine::CompactPass(InStream& in, OutStream& out) { return passes_->CompactPass(in, out); }
PassResult Engine::Convert(InStream& in, OutStream& out, const ConvertOptions& options) {
  return passes_->Convert(in, out, options);
}
const std::string& Engine::failedPath() const { return passes_->failedPath(); }
// FilterPass starts these counts from zero and CompactPass adds to them, so a copy taken between
// the two holds pass 1 alone.
const Savings& Engine::savings() const { return passes_->savings(); }
const std::vector<int32_t>& Engine::newLength() const { return passes_->newLength(); }
void Engine::EventByEvent(bool on) { passes_->EventByEvent(on); }

}  // namespace velmora
