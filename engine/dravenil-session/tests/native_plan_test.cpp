#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recording/native.h"
#include "recording/native_validate.h"

namespace dravenil::session::recording::native {
namespace {

NativeFormat float_format(std::uint32_t channels, bool non_interleaved = false, double rate = 48000.0) {
  NativeFormat format;
  format.channels = channels;
  format.sample_rate = rate;
  format.format_id = NativeFormat::kLinearPcm;
  format.flags = NativeFormat::kFloat | NativeFormat::kPacked | (non_interleaved ? NativeFormat::kNonInterleaved : 0);
  format.bits_per_channel = 32;
  format.frames_per_packet = 1;
  format.bytes_per_frame = non_interleaved ? 4 : 4 * channels;
  format.bytes_per_packet = format.bytes_per_frame;
  return format;
}

NativeDevice device(std::string uid, std::vector<NativeFormat> formats) {
  return NativeDevice{std::move(uid), 48000.0, std::move(formats), 10, 5};
}

// Device A (2 channels) and B (1 channel): inputs A0, A1 and B0 in buffers [2, 1].
NativePlan two_devices() {
  NativePlan plan;
  plan.generation = 1;
  plan.delivered_rate = 48000;
  plan.primary_uid = "A";
  plan.devices = {device("A", {float_format(2)}), device("B", {float_format(1)})};
  plan.routes = {{"A", 0, 0, 0}, {"A", 1, 0, 1}, {"B", 0, 1, 0}};
  plan.buffer_channels = {2, 1};
  plan.max_callback_frames = 512;
  return plan;
}

NativeActive running(const NativePlan& plan) {
  NativeActive active;
  active.delivered_rate = plan.delivered_rate;
  if (plan.devices.size() > 1) active.aggregate_uid = "aggregate";
  active.routes = plan.routes;
  active.observed_devices = plan.devices;
  for (std::uint32_t count : plan.buffer_channels) active.delivered_formats.push_back(float_format(count));
  active.buffer_channels = plan.buffer_channels;
  for (const auto& d : plan.devices)
    if (plan.devices.size() > 1) active.drift.push_back({d.uid, d.uid != plan.primary_uid});
  active.advertised_callback_bound = plan.max_callback_frames;
  return active;
}

TEST(NativeFormat, ShapesAndUsableFormats) {
  EXPECT_EQ(float_format(2, true).buffers(), (std::vector<std::uint32_t>{1, 1}));
  EXPECT_EQ(float_format(2).buffers(), (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(float_format(0, true).buffers().empty());

  struct Case {
    const char* name;
    std::function<void(NativeFormat&)> change;
  };
  const Case unusable[] = {
      {"24-bit samples", [](NativeFormat& f) { f.bits_per_channel = 24; }},
      {"big-endian", [](NativeFormat& f) { f.flags |= NativeFormat::kBigEndian; }},
      {"two frames per packet", [](NativeFormat& f) { f.frames_per_packet = 2; }},
      {"not linear PCM", [](NativeFormat& f) { f.format_id = 0x61616320; }},
      {"no rate", [](NativeFormat& f) { f.sample_rate = 0.0; }},
      {"non-interleaved with a stereo frame size",
       [](NativeFormat& f) {
         f.flags |= NativeFormat::kNonInterleaved;
         f.bytes_per_frame = f.bytes_per_packet = 8;
       }},
  };
  for (const auto& c : unusable) {
    NativeFormat format = float_format(2);
    c.change(format);
    EXPECT_FALSE(device("D", {format}).channels().has_value()) << c.name;
  }
  EXPECT_EQ(device("D", {float_format(2, true)}).channels(), 2u);
  EXPECT_EQ(device("D", {float_format(32), float_format(32)}).channels(), 64u);
  EXPECT_FALSE(device("D", {float_format(32), float_format(33)}).channels().has_value());
  EXPECT_FALSE(device("", {float_format(2)}).channels().has_value());
}

TEST(NativeLayout, BuffersAndRoutesNameTheSameChannels) {
  const std::vector<NativeDevice> one{device("dev", {float_format(2)})};
  const std::vector<std::uint32_t> stereo{2};
  EXPECT_TRUE(
      native_validate::checked_layout(std::vector<NativeRoute>{{"dev", 0, 0, 0}, {"dev", 1, 0, 1}}, one, stereo));
  EXPECT_FALSE(
      native_validate::checked_layout(std::vector<NativeRoute>{{"dev", 0, 0, 0}, {"dev", 1, 0, 0}}, one, stereo));
  // The same device channel through two buffer positions.
  EXPECT_FALSE(
      native_validate::checked_layout(std::vector<NativeRoute>{{"dev", 0, 0, 0}, {"dev", 0, 0, 1}}, one, stereo));

  const auto plan = two_devices();
  EXPECT_TRUE(
      native_validate::checked_layout(std::vector<NativeRoute>{{"B", 0, 1, 0}}, plan.devices, plan.buffer_channels));
  EXPECT_FALSE(
      native_validate::checked_layout(std::vector<NativeRoute>{{"B", 0, 0, 1}}, plan.devices, plan.buffer_channels));

  const std::vector<std::uint32_t> too_many(65, 1);
  EXPECT_FALSE(native_validate::checked_layout({}, one, too_many));
  EXPECT_FALSE(native_validate::checked_layout({}, one, std::vector<std::uint32_t>{2, 0}));
  EXPECT_FALSE(native_validate::checked_layout({}, one, std::vector<std::uint32_t>{64, 1}));
  EXPECT_FALSE(native_validate::checked_layout({}, {}, stereo));
}

TEST(NativePlan, RefusesAnInconsistentPlan) {
  EXPECT_TRUE(two_devices().validate(48000, 3).has_value());

  struct Case {
    const char* name;
    std::function<void(NativePlan&)> change;
    std::uint32_t session_rate;
    std::size_t inputs;
    bool valid;
  };
  auto at_rate = [](std::uint32_t rate) {
    return [rate](NativePlan& p) {
      p.delivered_rate = rate;
      for (auto& d : p.devices) d.virtual_formats.front().sample_rate = rate;
    };
  };
  const Case cases[] = {
      {"8000 Hz", at_rate(8000), 8000, 3, true},
      {"96000 Hz", at_rate(96000), 96000, 3, true},
      {"7999 Hz", at_rate(7999), 7999, 3, false},
      {"96001 Hz", at_rate(96001), 96001, 3, false},
      {"another session rate", [](NativePlan&) {}, 44100, 3, false},
      {"generation 0", [](NativePlan& p) { p.generation = 0; }, 48000, 3, false},
      {"a route per input is required", [](NativePlan&) {}, 48000, 4, false},
      {"more devices than inputs",
       [](NativePlan& p) {
         p.routes.pop_back();
         p.routes.pop_back();
       },
       48000, 1, false},
      {"the primary is not first", [](NativePlan& p) { p.primary_uid = "B"; }, 48000, 3, false},
      {"a device listed twice",
       [](NativePlan& p) {
         p.devices[1].uid = "A";
         p.routes[2].device_uid = "A";
       },
       48000, 3, false},
      {"4096 callback frames", [](NativePlan& p) { p.max_callback_frames = 4096; }, 48000, 3, true},
      {"4097 callback frames", [](NativePlan& p) { p.max_callback_frames = 4097; }, 48000, 3, false},
      {"no callback frames", [](NativePlan& p) { p.max_callback_frames = 0; }, 48000, 3, false},
  };
  for (const auto& c : cases) {
    NativePlan plan = two_devices();
    c.change(plan);
    const auto checked = plan.validate(c.session_rate, c.inputs);
    EXPECT_EQ(checked.has_value(), c.valid) << c.name;
    if (!checked) {
      EXPECT_TRUE(checked.error().is<core::EngineError::InvalidRange>()) << c.name;
    }
  }

  NativePlan eight;
  eight.generation = 1;
  eight.delivered_rate = 48000;
  eight.primary_uid = "M";
  eight.devices = {device("M", {float_format(9)})};
  eight.buffer_channels = {9};
  eight.max_callback_frames = 256;
  for (std::uint32_t i = 0; i < 8; ++i) eight.routes.push_back({"M", i, 0, i});
  EXPECT_TRUE(eight.validate(48000, 8).has_value());
  eight.routes.push_back({"M", 8, 0, 8});
  EXPECT_FALSE(eight.validate(48000, 9).has_value());
  eight.routes.clear();
  EXPECT_FALSE(eight.validate(48000, 0).has_value());
}

TEST(NativeActive, MustDeliverWhatWasPlanned) {
  const NativePlan plan = two_devices();
  EXPECT_TRUE(running(plan).validate(plan).has_value());

  NativePlan single = plan;
  single.devices.pop_back();
  single.routes.pop_back();
  single.buffer_channels = {2};
  ASSERT_TRUE(single.validate(48000, 2).has_value());
  EXPECT_TRUE(running(single).validate(single).has_value());

  struct Case {
    const char* name;
    const NativePlan* plan;
    std::function<void(NativeActive&)> change;
  };
  const Case cases[] = {
      {"an aggregate for a single device", &single, [](NativeActive& a) { a.aggregate_uid = "agg"; }},
      {"no aggregate for two devices", &plan, [](NativeActive& a) { a.aggregate_uid.reset(); }},
      {"an empty aggregate id", &plan, [](NativeActive& a) { a.aggregate_uid = ""; }},
      {"drift for a single device", &single,
       [](NativeActive& a) {
         a.drift.push_back({"A", false});
       }},
      {"drift on the primary", &plan, [](NativeActive& a) { a.drift[0].enabled = true; }},
      {"drift off on another device", &plan, [](NativeActive& a) { a.drift[1].enabled = false; }},
      {"drift naming an unknown device", &plan, [](NativeActive& a) { a.drift[1].device_uid = "C"; }},
      {"a delivered format at another rate", &plan, [](NativeActive& a) { a.delivered_rate = 44100; }},
      {"a format at 48000 while 44100 is delivered", &plan,
       [](NativeActive& a) { a.delivered_formats[0].sample_rate = 44100.0; }},
      {"another route", &plan, [](NativeActive& a) { a.routes[0].buffer_channel = 1; }},
      {"devices in another order", &plan,
       [](NativeActive& a) { std::swap(a.observed_devices[0], a.observed_devices[1]); }},
      {"no delivered formats", &plan, [](NativeActive& a) { a.delivered_formats.clear(); }},
      {"buffers of another shape", &plan, [](NativeActive& a) { a.delivered_formats = {float_format(3)}; }},
      {"a callback bound above the plan's", &plan, [](NativeActive& a) { ++a.advertised_callback_bound; }},
      {"no callback bound", &plan, [](NativeActive& a) { a.advertised_callback_bound = 0; }},
  };
  for (const auto& c : cases) {
    NativeActive active = running(*c.plan);
    c.change(active);
    const auto checked = active.validate(*c.plan);
    ASSERT_FALSE(checked.has_value()) << c.name;
    EXPECT_TRUE(checked.error().is<core::EngineError::InvalidRange>()) << c.name;
  }
}

TEST(NativeJson, StoredFormsReadBackAndMissingFieldsAreNamed) {
  const NativePlan plan = two_devices();
  const std::string text = core::json::to_text(plan);
  EXPECT_TRUE(
      text.starts_with(R"({"generation":1,"delivered_rate":48000,"primary_uid":"A","routes":[{"device_uid":"A",)"))
      << text;
  EXPECT_NE(text.find(R"("nominal_rate":48000.0)"), std::string::npos) << text;
  EXPECT_EQ(core::json::from_text<NativePlan>(text), plan);

  const NativeActive active = running(plan);
  EXPECT_EQ(core::json::from_text<NativeActive>(core::json::to_text(active)), active);

  auto extra = core::json::from_text<NativePlan>(R"({"spare":true,)" + text.substr(1));
  EXPECT_EQ(extra, plan);
  const auto cut = text.find(R"(,"max_callback_frames")");
  ASSERT_NE(cut, std::string::npos);
  const auto missing = core::json::from_text<NativePlan>(text.substr(0, cut) + "}");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().message.find("max_callback_frames"), std::string::npos) << missing.error().to_string();

  NativePlan single = plan;
  single.devices.pop_back();
  single.routes.pop_back();
  single.buffer_channels = {2};
  std::string single_text = core::json::to_text(running(single));
  const std::string absent = R"("aggregate_uid":null,)";
  ASSERT_NE(single_text.find(absent), std::string::npos) << single_text;
  single_text.erase(single_text.find(absent), absent.size());
  const auto read = core::json::from_text<NativeActive>(single_text);
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  EXPECT_FALSE(read->aggregate_uid.has_value());
}

}  // namespace
}  // namespace dravenil::session::recording::native
