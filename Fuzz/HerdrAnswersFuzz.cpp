// Every reader of herdr's answers on any bytes: none may fail, and what they
// keep must be usable as read: listed panes pass the identifier guard,
// texts are valid UTF-8, a focus listing names at least one pane.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Foundation/Text.h"
#include "Terminal/HerdrMultiplexer.h"
#include "Terminal/PaneFocusQuery.h"
#include "Terminal/SafeIdentifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vessamire::HerdrMultiplexer;
  const std::string_view answer(reinterpret_cast<const char*>(data), size);

  if (const auto panes = HerdrMultiplexer::panesFromAgentList(answer, "herdr")) {
    for (const auto& pane : *panes) {
      if (!vessamire::isSafeIdentifier(pane.paneID) || pane.host != "herdr") std::abort();
      if (pane.kind != vessamire::MultiplexerKind::herdr || pane.rootPID || pane.foregroundPIDs) std::abort();
    }
  } else if (!(panes.error() == vessamire::MultiplexerError::unreadable())) {
    std::abort();
  }
  (void)HerdrMultiplexer::processesFromProcessInfo(answer);
  if (const auto text = HerdrMultiplexer::textFromPaneRead(answer)) {
    if (!vessamire::text::isValidUTF8(*text)) std::abort();
  }
  if (const auto code = HerdrMultiplexer::refusalCode(answer)) {
    if (!vessamire::text::isValidUTF8(*code)) std::abort();
  }
  if (const auto listing = vessamire::PaneFocusQuery::herdrListing(answer)) {
    if (listing->panes.empty()) std::abort();
    for (const auto& [id, entry] : listing->panes) {
      if (entry.clientPIDs) std::abort();
    }
  }
  return 0;
}
