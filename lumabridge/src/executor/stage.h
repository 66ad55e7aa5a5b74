#pragma once

#include "lumabridge/src/executor/host.h"
#include "lumabridge/src/executor/settings.h"
#include "lumabridge/src/executor/statistics.h"
#include "lumabridge/src/executor/targets.h"
#include "lumabridge/src/executor/view_state.h"

namespace lumabridge::renderer {

// The state that the executor's stages share, by owner. Each stage carries out one kind of command, on the thread that
// executes commands, and keeps to itself what no other needs.
class Stage {
 public:
  Stage(const Settings& settings, Host& host, Targets& targets, ViewState& view, Statistics& statistics)
      : settings_(settings), host_(host), targets_(targets), view_(view), statistics_(statistics) {}

 protected:
  const Settings& settings_;
  Host& host_;
  Targets& targets_;
  ViewState& view_;
  Statistics& statistics_;
};

}  // namespace lumabridge::renderer
