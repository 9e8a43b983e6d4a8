// Writes the fuzz drivers' seed corpora (corpus/<driver>/) and the inputs of
// past defects (regressions/<driver>/) under the folder given on the command
// line, normally the checkout's fuzz/. Seeds are small and varied: valid
// inputs of each form a reader takes, and a few slightly broken ones, so that
// a fuzzer starts from the interesting branches. The output is committed; run
// this again only to change the seeds.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container_bytes.h"
#include "db/connection.h"
#include "db/database.h"
#include "db/migrate.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-audio/sidecar.h"
#include "dravenil-core/uuid.h"
#include "dravenil-session/session/session.h"
#include "loudness_records.h"
#include "media_writer.h"
#include "session/bundle.h"

namespace {

namespace fs = std::filesystem;
namespace audio = dravenil::audio;
namespace core = dravenil::core;
namespace session = dravenil::session;
using audio::testing::Bytes;

bool failed = false;

void fail(const std::string& what) {
  std::fprintf(stderr, "make_corpora: %s\n", what.c_str());
  failed = true;
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) fail("cannot write " + path.string());
}

void write_text(const fs::path& path, std::string_view text) {
  write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes pcm16(std::size_t frames, int channels) {
  Bytes out;
  for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
    audio::testing::put_le(out, static_cast<std::uint16_t>((i * 2731) & 0xFFFF), 2);
  }
  return out;
}

Bytes wav_file(const Bytes& fmt, const Bytes& data, const Bytes& more = {}) {
  Bytes chunks = audio::testing::riff_chunk("fmt ", fmt);
  audio::testing::append(chunks, audio::testing::riff_chunk("data", data));
  audio::testing::append(chunks, more);
  Bytes out;
  audio::testing::put_id(out, "RIFF");
  audio::testing::put_le(out, 4 + chunks.size(), 4);
  audio::testing::put_id(out, "WAVE");
  audio::testing::append(out, chunks);
  return out;
}

// ---- Text readers -------------------------------------------------------

void json_seeds(const fs::path& out) {
  const std::pair<const char*, std::string_view> seeds[] = {
      {"object.json", R"({"a":1,"b":[true,false,null],"c":{"d":"e\u00e9\n\"\\\/","f":-0.5e-3},"g":[]})"},
      {"numbers.json", "[0,-0,18446744073709551615,-9223372036854775808,1.5,1e308,2.2250738585072014e-308,16.0]"},
      {"strings.json", R"(["","\ud83d\ude00","\u0000","caf\u00c3","tab\there","é€𐍈"])"},
      {"nested.json", "[[[[[[[[[[{\"x\":[[[[[[[[[[1]]]]]]]]]]}]]]]]]]]]]"},
      {"spaces.json", " \t\r\n{ \"k\" : [ 1 , 2 ] } \n"},
      {"scalar.json", "\"just a string\""},
      {"duplicate.json", R"({"a":1,"b":2,"a":3})"},
      {"duplicate_deep.json", R"([{"x":{"y":1,"y":2}}])"},
      {"trailing.json", R"({"a":1} {"b":2})"},
      {"lone_surrogate.json", R"(["\ud800"])"},
      {"too_big.json", "[1e400]"},
      {"unterminated.json", R"({"a":"b)"},
      {"bad_utf8.json", "[\"\xC3\x28\xF0\x9F\"]"},
  };
  for (const auto& [name, text] : seeds) write_text(out / name, text);
  write_text(out / "too_deep.json", std::string(129, '[') + std::string(129, ']'));
}

// Documents of the sixteen edit kinds, as the engine writes them, and some it
// refuses.
void edit_payload_seeds(const fs::path& out) {
  const std::string track = "00112233-4455-6677-8899-aabbccddeeff";
  const std::string p = "11111111-2222-3333-4444-555555555555";
  const std::string run = "12345678-9abc-def0-1234-56789abcdef0";
  const std::pair<const char*, std::string> seeds[] = {
      {"cut.json", R"({"kind":"cut","cut":{"start":100,"end":200,"fade":480},"hint":"exact"})"},
      {"nudge.json", R"({"kind":"nudge","cut":{"start":90,"end":210,"fade":2}})"},
      {"remove.json", R"({"kind":"remove"})"},
      {"correct.json", R"({"kind":"correct","v":1,"track_id":")" + track +
                           R"(","start":10,"end":20,"original":"teh","text":"the","target":7})"},
      {"assign_speaker.json", R"({"kind":"assign_speaker","v":1,"track_id":")" + track +
                                  R"(","start":0,"end":48000,"participant":")" + p + R"("})"},
      {"insert.json",
       R"({"kind":"insert","v":1,"track_id":")" + track + R"(","start":5,"end":6,"text":"[laughs]","source":"sound"})"},
      {"delete_insert.json", R"({"kind":"delete_insert","v":1,"edit_id":12})"},
      {"clear_overlay.json",
       R"({"kind":"clear_overlay","v":1,"track_id":")" + track + R"(","job":"0f0e0d0c-0b0a-0908-0706-050403020100"})"},
      {"rebind.json", R"({"kind":"rebind","v":1,"run_id":")" + run + R"(","slot":7,"from":null,"to":")" + p + R"("})"},
      {"retire.json", R"({"kind":"retire","v":1,"participant":")" + p + R"(","into":null})"},
      {"reassign_track.json",
       R"({"kind":"reassign_track","v":1,"track":")" + track + R"(","from":")" + p + R"(","to":null})"},
      {"chapter_add.json", R"({"kind":"chapter_add","v":1,"anchor":{"at":"word","track_id":")" + track +
                               R"(","start":96000},"title":"Caf\u00e9 \"two\"\n"})"},
      {"chapter_rename.json", R"({"kind":"chapter_rename","v":1,"chapter":3,"title":"Part two"})"},
      {"chapter_move.json", R"({"kind":"chapter_move","v":1,"chapter":3,"anchor":{"at":"head"}})"},
      {"chapter_remove.json", R"({"kind":"chapter_remove","v":1,"chapter":3})"},
      {"dismiss_sound.json", R"({"kind":"dismiss_sound","v":1,"start":100,"end":400})"},
      {"unknown_keys.json", R"({"hint":"asr","cut":{"fade":0,"end":2,"later":true,"start":1},"kind":"cut","x":1})"},
      {"odd_fade.json", R"({"kind":"nudge","cut":{"start":1,"end":2,"fade":481}})"},
      {"reversed.json",
       R"({"kind":"correct","v":1,"track_id":")" + track + R"(","start":20,"end":10,"original":"a","text":"b"})"},
      {"version_2.json", R"({"kind":"chapter_remove","v":2,"chapter":1})"},
      {"braced_uuid.json", R"({"kind":"retire","v":1,"participant":"urn:uuid:)" + p + R"("})"},
  };
  for (const auto& [name, text] : seeds) write_text(out / name, text);
}

void cache_sidecar_seeds(const fs::path& out) {
  const audio::Sidecar sidecar = dravenil::fuzz::loudness::track_sidecar();
  const std::string bytes = audio::sidecar::to_bytes(sidecar);
  write_text(out / "sidecar.json", bytes);
  write_text(out / "other_version.json", R"({"format_version":2,"x":[1,{}]})");
  std::string reordered = bytes;
  reordered.replace(reordered.find("\"format_version\": 1,"), 20, "");
  reordered.replace(reordered.rfind('}'), 1, ",\"format_version\":1}");
  write_text(out / "reordered.json", reordered);
  std::string extra = bytes;
  extra.replace(extra.rfind('}'), 1, ",\"extra\":0}");
  write_text(out / "extra_member.json", extra);
  write_text(out / "truncated.json", bytes.substr(0, bytes.size() / 2));
}

std::string loudness_text(std::string_view bits, std::string_view stamp) {
  const auto key = dravenil::fuzz::loudness::audio_key();
  std::string track = audio::sidecar::to_bytes(dravenil::fuzz::loudness::track_sidecar());
  // The stored copy of the track's sidecar is compact.
  std::string compact;
  bool in_string = false;
  for (char c : track) {
    if (c == '"') in_string = !in_string;
    if (in_string || (c != ' ' && c != '\n')) compact += c;
  }
  return R"({"format_version":1,"source":")" + key.to_string() + R"(","track":)" + compact + R"(,"audio":)" +
         std::string(stamp) + R"(,"integrated_lufs_bits":)" + std::string(bits) + "}";
}

void loudness_seeds(const fs::path& out) {
  const auto stamp = dravenil::fuzz::loudness::audio_stamp();
  const std::string known = R"({"inode":)" + std::to_string(stamp.inode) + R"(,"length":)" +
                            std::to_string(stamp.length) + R"(,"modified_ns":)" + std::to_string(stamp.modified_ns) +
                            "}";
  // -23.0 LUFS and -16.5 LUFS as the bits of a double.
  write_text(out / "measured.json", loudness_text("13850539179001249792", known));
  write_text(out / "loud.json", loudness_text("13848709591652630528", known));
  write_text(out / "no_figure.json", loudness_text("null", known));
  write_text(out / "infinite.json", loudness_text("18442240474082181120", known));
  write_text(out / "other_file.json",
             loudness_text("13850539179001249792", R"({"inode":1,"length":2,"modified_ns":3})"));
  write_text(out / "bits_as_float.json", loudness_text("-23.0", known));
}

// ---- Header readers -----------------------------------------------------

void wav64_seeds(const fs::path& out) {
  using namespace audio::testing;
  write_file(out / "rf64.wav", simple_rf64(1, 8000, pcm16(16, 1)));
  write_file(out / "bw64_stereo.wav", simple_rf64(2, 44100, pcm16(8, 2), "BW64"));
  {
    const Bytes samples(64, 0x3f);
    Bytes chunks = riff_chunk("ds64", ds64_body(12 + 36 + 48 + 8 + samples.size() - 8, samples.size()));
    append(chunks, riff_chunk("fmt ", fmt_extensible(3, 2, 48000, 32)));
    append(chunks, riff_chunk("data", samples, 0xFFFFFFFF));
    write_file(out / "float_extensible.wav", rf64_file(chunks));
  }
  {
    Bytes chunks = riff_chunk("fmt ", fmt_body(1, 1, 8000, 16, 2));
    append(chunks, riff_chunk("ds64", ds64_body(100, 4)));
    append(chunks, riff_chunk("data", pcm16(2, 1), 0xFFFFFFFF));
    write_file(out / "misplaced_ds64.wav", rf64_file(chunks));
  }
  {
    Bytes chunks = riff_chunk("ds64", ds64_body(0xFFFFFFFFFFull, 0xFFFFFFFFull));
    append(chunks, riff_chunk("fmt ", fmt_body(1, 1, 8000, 16, 2)));
    append(chunks, riff_chunk("data", pcm16(4, 1), 0xFFFFFFFF));
    write_file(out / "sizes_past_end.wav", rf64_file(chunks));
  }
  Bytes truncated = simple_rf64(1, 8000, pcm16(16, 1));
  truncated.resize(50);
  write_file(out / "truncated.wav", truncated);
}

void aiff_seeds(const fs::path& out) {
  using namespace audio::testing;
  AiffSpec plain;
  plain.declared_frames = 16;
  plain.rate = 8000;
  plain.sound = Bytes(32, 0x11);
  write_file(out / "plain.aiff", aiff_file(plain));

  AiffSpec sowt = plain;
  sowt.aifc = true;
  sowt.compression = "sowt";
  sowt.channels = 2;
  sowt.declared_frames = 8;
  write_file(out / "sowt.aifc", aiff_file(sowt));

  AiffSpec floats = plain;
  floats.aifc = true;
  floats.compression = "fl32";
  floats.bits = 32;
  floats.declared_frames = 100;  // more than the sound data holds
  write_file(out / "fl32_short.aifc", aiff_file(floats));

  AiffSpec ulaw = plain;
  ulaw.aifc = true;
  ulaw.compression = "ulaw";
  ulaw.bits = 8;
  write_file(out / "ulaw.aifc", aiff_file(ulaw));

  Bytes no_sound = aiff_file(plain);
  no_sound.resize(no_sound.size() - 48);  // the SSND chunk cut off
  write_file(out / "no_ssnd.aiff", no_sound);
}

void caf_seeds(const fs::path& out) {
  namespace caf = audio::recorded_caf;
  const auto write_caf = [&](const char* name, std::uint32_t rate, bool sealed, std::uint64_t frames,
                             std::size_t extra) {
    const auto header = caf::header(rate, sealed, frames);
    Bytes bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + 4 * frames + extra, 0);
    write_file(out / name, bytes);
  };
  write_caf("open_48k.caf", 48000, false, 16, 0);
  write_caf("open_trailing.caf", 44100, false, 8, 3);
  write_caf("sealed_48k.caf", 48000, true, 16, 0);
  write_caf("sealed_wrong_length.caf", 16000, true, 16, 4);
  write_caf("other_rate.caf", 22050, false, 4, 0);
}

// ---- Media --------------------------------------------------------------

void media_seeds(const fs::path& out) {
  using namespace audio::testing;
  write_file(out / "pcm16.wav", wav_file(fmt_body(1, 1, 8000, 16, 2), pcm16(64, 1)));
  write_file(out / "float_stereo.wav", wav_file(fmt_body(3, 2, 16000, 32, 8), Bytes(8 * 16, 0x3e)));
  write_file(out / "rf64.wav", simple_rf64(1, 8000, pcm16(32, 1)));
  {
    Bytes data_past_end = wav_file(fmt_body(1, 1, 8000, 16, 2), pcm16(32, 1));
    data_past_end[40] = 0xF0;  // the data size, now past the end
    write_file(out / "data_past_end.wav", data_past_end);
  }
  AiffSpec aiff;
  aiff.declared_frames = 48;
  aiff.rate = 8000;
  aiff.sound = pcm16(32, 1);
  write_file(out / "short_sound.aiff", aiff_file(aiff));
  {
    const auto header = audio::recorded_caf::header(8000, true, 32);
    Bytes caf(header.begin(), header.end());
    caf.resize(caf.size() + 4 * 32, 0);
    write_file(out / "recorded.caf", caf);
  }

  // Encoded media: a tenth of a second of tone at low rates keeps each file small.
  TempDir scratch;
  struct Encoded {
    const char* name;
    MediaSpec spec;
    double seconds;
  };
  const Encoded encoded[] = {
      {"tone.flac", MediaSpec("flac", "flac", 8000, 1, false, {{"metadata_header_padding", "0"}}), 0.1},
      {"tone.mp3", MediaSpec("mp3", "libmp3lame", 8000, 1), 0.2},
      {"tone.aac", MediaSpec("adts", "aac", 8000, 1), 0.2},
      {"tone.m4a", MediaSpec("ipod", "aac", 8000, 1), 0.2},
      {"tone.mov", MediaSpec("mov", "pcm_s16le", 8000, 1), 0.05},
      {"tone.mp4", MediaSpec("mp4", "aac", 8000, 2), 0.2},
  };
  for (const auto& e : encoded) {
    if (!has_encoder(e.spec.encoder)) {
      fail(std::string("no encoder ") + e.spec.encoder);
      continue;
    }
    const fs::path made = scratch / e.name;
    const auto frames = static_cast<std::size_t>(e.seconds * e.spec.rate);
    if (auto error = write_media(made, e.spec, sine(440, e.spec.rate, frames, e.spec.channels)); !error.empty()) {
      fail(std::string(e.name) + ": " + error);
      continue;
    }
    const Bytes bytes = read_file(made);
    write_file(out / e.name, bytes);
    if (std::string_view(e.name) == "tone.mp3") {
      Bytes truncated = bytes;
      truncated.resize(truncated.size() * 2 / 3);
      write_file(out / "truncated.mp3", truncated);
    }
  }
}

// ---- Project databases --------------------------------------------------

const core::Uuid session_id = *core::Uuid::parse("0f0e0d0c-0b0a-4908-8706-050403020100");

std::optional<fs::path> new_package(const fs::path& package, std::span<const session::db::migrate::Migration> steps) {
  const auto bundle = session::Bundle::at(package);
  if (auto made = bundle.create(); !made) {
    fail(made.error().message());
    return std::nullopt;
  }
  auto db = session::db::Database::create_with(bundle.database(), session_id, "Interview", steps);
  if (!db) {
    fail(db.error().message());
    return std::nullopt;
  }
  if (auto closed = session::db::Database::close(std::move(*db)); !closed) fail(closed.error().message());
  return bundle.database();
}

// Runs `sql` on the database at `path`.
void change(const fs::path& path, std::string_view sql) {
  auto conn = session::db::Connection::open(path.string(), session::db::OpenMode::read_write);
  if (!conn) {
    fail("cannot open " + path.string());
    return;
  }
  if (auto done = conn->exec(sql); !done) fail(done.error().message + " in " + std::string(sql));
}

// The database's bytes with the smallest page size SQLite takes: the schema
// alone fills some sixty pages, which should not make a seed of 240 KiB.
Bytes compacted(const fs::path& path) {
  change(path, "PRAGMA journal_mode = DELETE; PRAGMA page_size = 512; VACUUM; PRAGMA journal_mode = WAL");
  return read_file(path);
}

// Changes a copy of the database with `sql` and gives its bytes.
Bytes changed_copy(const fs::path& database, const fs::path& copy, std::string_view sql) {
  fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
  change(copy, sql);
  return read_file(copy);
}

void session_seeds(const fs::path& out) {
  audio::testing::TempDir scratch;
  namespace migrate = session::db::migrate;

  // A project with a track and two cuts, written by an open session.
  const fs::path package = scratch / "Edited.dravenil";
  if (!new_package(package, migrate::steps())) return;
  {
    const fs::path wav = scratch / "voice.wav";
    const auto samples = audio::testing::sine(220, 8000, 4000);
    if (auto error = audio::testing::write_media(wav, audio::testing::MediaSpec("wav", "pcm_s16le", 8000, 1), samples);
        !error.empty()) {
      fail(error);
      return;
    }
    session::OpenFacts facts;
    facts.studio_engine_identity = "maker/voice-isolation";
    auto opened = session::Session::open(package, facts);
    if (!opened) {
      fail(opened.error().message());
      return;
    }
    auto& s = *opened->session;
    auto track = s.import(*core::RequestId::parse("11111111-1111-4111-8111-111111111111"), wav, 1ull << 40);
    if (!track) fail(track.error().message());
    s.wait_for_jobs();
    struct Placed {
      const char* request;
      const char* cut;
      std::uint64_t start;
      std::uint64_t end;
    };
    for (const Placed& p :
         {Placed{"22222222-2222-4222-8222-222222222222", "33333333-3333-4333-8333-333333333333", 800, 1600},
          Placed{"44444444-4444-4444-8444-444444444444", "55555555-5555-4555-8555-555555555555", 2400, 3000}}) {
      session::edits::CutCommand command{*core::RequestId::parse(p.request),
                                         *core::CutId::parse(p.cut),
                                         core::Frames{p.start},
                                         core::Frames{p.end},
                                         core::CutHint::exact,
                                         std::nullopt};
      if (auto placed = s.cut(command); !placed) fail(placed.error().message());
    }
    if (auto closed = s.close(); !closed) fail(closed.error().message());
  }
  const fs::path edited = session::Bundle::at(package).database();
  write_file(out / "edited.sqlite", compacted(edited));

  // Slightly broken copies of it.
  write_file(
      out / "payload_damaged.sqlite",
      changed_copy(edited, scratch / "a.sqlite", "UPDATE edits SET payload = '{\"kind\":\"cut\"' WHERE seq = 1"));
  write_file(
      out / "negative_frames.sqlite",
      changed_copy(edited, scratch / "b.sqlite", "PRAGMA ignore_check_constraints = 1; UPDATE tracks SET frames = -5"));

  // A project of the oldest schema version an open still migrates.
  const auto old = new_package(scratch / "Old.dravenil", migrate::steps().first(5));
  if (old) write_file(out / "schema_v5.sqlite", compacted(*old));
}

// ---- Regressions --------------------------------------------------------

// A WAV whose LIST/INFO chunk and the tag inside it claim sizes far past the
// end of the file: FFmpeg's RIFF info reader once zero-filled 2 GiB for it.
Bytes oversized_info_wav() {
  using namespace audio::testing;
  Bytes list;
  put_id(list, "LIST");
  put_le(list, 0x7FFFFFF8, 4);
  put_id(list, "INFO");
  put_id(list, "INAM");
  put_le(list, 0x7FFFFF00, 4);
  for (char c : std::string_view("Fuzzed!")) list.push_back(static_cast<std::uint8_t>(c));
  list.push_back(0);
  return wav_file(fmt_body(1, 1, 8000, 16, 2), pcm16(200, 1), list);
}

// A movie whose chunk offset table (stco) claims 251 million entries in an
// atom of a few bytes: FFmpeg once allocated 1.9 GB for it before reading any.
Bytes oversized_table_mov(Bytes movie) {
  const std::string_view text(reinterpret_cast<const char*>(movie.data()), movie.size());
  const std::size_t at = text.find("stco");
  if (at == std::string_view::npos || at + 12 > movie.size()) {
    fail("the tone movie has no stco atom");
    return {};
  }
  // After the atom's type come its version and flags (4 bytes), then the count.
  movie[at + 8] = 0x0F;
  movie[at + 9] = movie[at + 10] = movie[at + 11] = 0;
  return movie;
}

// One object of many members: the strict parser's duplicate check was once
// quadratic in the member count. Kept small; a benchmark shows the growth.
std::string many_members(std::size_t bytes) {
  std::string text = "{";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ',';
    text += "\"" + std::to_string(i) + "\":0";
  }
  return text + "}";
}

void regressions(const fs::path& out) {
  const Bytes wav = oversized_info_wav();
  if (wav.size() != 472) fail("the LIST/INFO WAV is " + std::to_string(wav.size()) + " bytes, not 472");
  write_file(out / "media_decode" / "list_info_past_end.wav", wav);
  write_file(out / "media_decode" / "stco_past_end.mov",
             oversized_table_mov(read_file(out.parent_path() / "corpus" / "media_decode" / "tone.mov")));
  write_text(out / "json_parse" / "many_members.json", many_members(4000));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fuzz folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path corpus = root / "corpus";
  json_seeds(corpus / "json_parse");
  edit_payload_seeds(corpus / "edit_payload");
  cache_sidecar_seeds(corpus / "cache_sidecar");
  loudness_seeds(corpus / "loudness_sidecar");
  wav64_seeds(corpus / "wav64_header");
  aiff_seeds(corpus / "aiff_header");
  caf_seeds(corpus / "caf_header");
  media_seeds(corpus / "media_decode");
  session_seeds(corpus / "session_open");
  regressions(root / "regressions");
  return failed ? 1 : 0;
}
