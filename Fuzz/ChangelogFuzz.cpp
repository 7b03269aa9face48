// The changelog the app hands in, on any bytes: reading it must not fail,
// every text handed out is valid UTF-8, titles are never blank, sections
// come out sorted newest first, and a version's text reads back as itself.
// The first line also goes through the version reader and the launch
// decision with an in-memory store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "Foundation/Text.h"
#include "WhatsNew/WhatsNew.h"

namespace {
namespace changelogFuzz {

class Store final : public vessamire::UserDefaults {
 public:
  std::optional<std::string> string(std::string_view key) const override {
    const auto found = values_.find(std::string(key));
    if (found == values_.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
    return std::nullopt;
  }
  std::optional<Value> value(std::string_view key) const override {
    const auto found = values_.find(std::string(key));
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setString(std::string_view key, std::string_view text) override {
    values_.insert_or_assign(std::string(key), std::string(text));
  }
  void setBool(std::string_view key, bool flag) override { values_.insert_or_assign(std::string(key), flag); }
  void remove(std::string_view key) override { values_.erase(std::string(key)); }

 private:
  std::map<std::string, Value> values_;
};

void checkVersion(const vessamire::AppVersion& version) {
  const auto again = vessamire::AppVersion::parse(version.description());
  if (version.components.empty() || !again || again->components != version.components) std::abort();
}

}  // namespace changelogFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  using namespace changelogFuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const WhatsNew whatsNew = WhatsNew::fromMarkdown(input);
  for (size_t i = 0; i < whatsNew.sections.size(); ++i) {
    const ChangelogSection& section = whatsNew.sections[i];
    checkVersion(section.version);
    if (i > 0 && whatsNew.sections[i - 1].version < section.version) std::abort();
    if (section.date.empty() || !text::isValidUTF8(section.date)) std::abort();
    for (const ChangelogEntry& entry : section.entries) {
      if (!text::isValidUTF8(entry.text)) std::abort();
      if (entry.title && (entry.title->empty() || !text::isValidUTF8(*entry.title))) std::abort();
    }
    for (const std::string& fix : section.fixes) {
      if (fix.empty() || !text::isValidUTF8(fix)) std::abort();
    }
  }

  const std::string_view firstLine = input.substr(0, input.find('\n'));
  if (const auto version = AppVersion::parse(firstLine)) checkVersion(*version);
  Store defaults;
  defaults.setString(WhatsNew::lastSeenKey, "0.1");
  if (const auto batch = whatsNew.launch(firstLine, defaults)) {
    if (batch->peekEntries().size() > WhatsNew::peekEntryCount) std::abort();
    for (const ChangelogSection& section : batch->sections) {
      if (section.version > batch->version || !batch->contains(section)) std::abort();
    }
    if (defaults.string(WhatsNew::lastSeenKey) != "0.1") std::abort();
  }
  return 0;
}
