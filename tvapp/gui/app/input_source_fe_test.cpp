// The GUI's sources and windows on the real middleware: the engine with its
// agents on a board of a tuner, a composite input and the USB input (the
// stream manager and board control's source entries stand in), woken as
// the set wakes; the tuner goes to the PIP window while the composite input
// is the main window's, and a switch of the main window enters the source
// agent only a few times.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/gui_testing.h"

namespace {

// The source agent's entries called on the thread that counts them (the
// agents' own threads go on asking it meanwhile), by name.
thread_local std::vector<std::string>* t_entered = nullptr;
void entered(const char* name) {
  if (t_entered) t_entered->emplace_back(name);
}

}  // namespace

// Each entry of the source agent notes its call and is the real one.
#define COUNTED_ENTRY(ret, name, params, ...) \
  VYR_STANDIN(ret, name, params) {            \
    entered(#name);                           \
    return VYR_REAL(name)(__VA_ARGS__);       \
  }
COUNTED_ENTRY(int32_t, source_agent_configure_path, (int32_t path), path)
COUNTED_ENTRY(int32_t, source_agent_get_audio_destination, (int32_t board_path, uint32_t* destinations), board_path,
              destinations)
COUNTED_ENTRY(int32_t, source_agent_get_current_source, (int32_t path, int32_t* source_id, int32_t* hybrid_mode), path,
              source_id, hybrid_mode)
COUNTED_ENTRY(int32_t, source_agent_get_path, (int32_t window), window)
COUNTED_ENTRY(int32_t, source_agent_get_path_source_info, (int32_t path), path)
COUNTED_ENTRY(int32_t, source_agent_get_source_info, (int32_t source_id), source_id)
COUNTED_ENTRY(int32_t, source_agent_get_current_source_type, (int32_t path), path)
COUNTED_ENTRY(int32_t, source_agent_is_tuner_source, (int32_t path), path)
COUNTED_ENTRY(int32_t, source_agent_is_current_source_analog, (int32_t path, int32_t* analog), path, analog)
COUNTED_ENTRY(int32_t, get_source_type, (int32_t source, const InputConfig* config), source, config)
COUNTED_ENTRY(int32_t, source_agent_set_path, (int32_t board_path, uint32_t destinations), board_path, destinations)
COUNTED_ENTRY(int32_t, source_agent_set_input_path, (int32_t path, int32_t hybrid_mode), path, hybrid_mode)
COUNTED_ENTRY(int32_t, source_agent_store_input, (int32_t path, int32_t source_id, const InputConfig* config), path,
              source_id, config)
COUNTED_ENTRY(int32_t, source_agent_get_path_sources, (PathSource * sources), sources)
VYR_STANDIN(void, source_agent_swap_paths, ()) {
  entered("source_agent_swap_paths");
  VYR_REAL(source_agent_swap_paths)();
}

namespace {

class SourcesOnTheMiddleware : public guifetest::GuiOnTheMiddleware {
 protected:
  void SetUp() override {
    guifetest::GuiOnTheMiddleware::SetUp();
    if (HasFatalFailure()) return;
    src_ = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
    ASSERT_NE(src_, nullptr);
    ASSERT_EQ(kit_add_root(src_), 0);
  }
  Structures::InputSource* src_ = nullptr;
};

TEST_F(SourcesOnTheMiddleware, TheTunerInThePipWindowBesideAnExternalMainInput) {
  const int32_t n = Structures::InputSource::GetNumSources(src_);
  ASSERT_GT(n, 1);
  const int32_t tuner = Structures::InputSource::FindTVSource(src_);
  ASSERT_LT(tuner, n);
  EXPECT_EQ(src_->FindTVWindow(), 0) << "the set wakes on the tuner";
  // A type no source has: the number of sources, and the not-found line.
  const std::string out = guitest::printed([&] { EXPECT_EQ(Structures::InputSource::FindSourceByType(src_, 99), n); });
  EXPECT_NE(out.find("\n Can find target source type 99!!!!!"), std::string::npos) << out;
  // The stored source again: nothing reaches the middleware, which stays on it.
  src_->UpdateMainSource();
  src_->SetMainSource(tuner);
  EXPECT_EQ(Structures::InputSource::GetCurrentSource(src_, 0), tuner);
  // The composite input in the main window, the tuner in the PIP window.
  const int32_t composite =
      Structures::InputSource::FindSourceByType(src_, Structures::InputSource::GetSourceType(src_, 1));
  ASSERT_NE(composite, tuner);
  src_->SetMainSource(composite);
  ASSERT_EQ(Structures::InputSource::GetCurrentSource(src_, 0), composite);
  src_->SetDualWindow(1);
  ASSERT_EQ(src_->DualMode, 1) << "the middleware took the PIP mode";
  EXPECT_TRUE(src_->IsDualWindowOn());
  src_->SetPIPSource(tuner);
  EXPECT_EQ(Structures::InputSource::GetCurrentSource(src_, 1), tuner);
  EXPECT_EQ(src_->FindTVWindow(), 1);
  EXPECT_FALSE(src_->IsMainSourceTV());
  EXPECT_TRUE(src_->IsPIPSourceTV());
}

// The switch of the main window reads the paths' sources once and hands
// them down: besides that read, the source agent is entered to store the
// new source, to reconfigure the agents for it and to route it, by the
// stop of the old source for its board path, and by the caption and
// channel agents' own tests of the new source: seven entries at most.
TEST_F(SourcesOnTheMiddleware, ASwitchOfTheMainWindowEntersTheSourceAgentOnlyAFewTimes) {
  const int32_t tuner = Structures::InputSource::FindTVSource(src_);
  const int32_t composite =
      Structures::InputSource::FindSourceByType(src_, Structures::InputSource::GetSourceType(src_, 1));
  ASSERT_NE(composite, tuner);
  for (const int32_t source : {composite, tuner}) {
    SCOPED_TRACE(source);
    std::vector<std::string> names;
    t_entered = &names;
    EXPECT_EQ(TMW_SetSource(0, source), TMW_OK);
    t_entered = nullptr;
    EXPECT_EQ(Structures::InputSource::GetCurrentSource(src_, 0), source) << "the main window switched";
    std::string walk;
    for (const std::string& n : names) walk += n + " ";
    EXPECT_LE(names.size(), 7u) << walk;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "source_agent_get_path_sources") << walk;
    EXPECT_EQ(std::count(names.begin(), names.end(), "source_agent_get_path_sources"), 1) << walk;
    EXPECT_EQ(std::count(names.begin(), names.end(), "source_agent_set_input_path"), 1) << walk;
  }
}

}  // namespace
