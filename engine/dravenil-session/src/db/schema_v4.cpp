#include "db/connection.h"
#include "schema_steps.h"

namespace dravenil::session::db::schema_v4 {

// The export settings of the project, with the defaults a new project starts from.
StepResult migrate_v4(Connection& conn) {
  return conn.exec(R"sql(
ALTER TABLE session ADD COLUMN export_destination TEXT NOT NULL DEFAULT 'apple_podcasts' CHECK (export_destination IN ('apple_podcasts', 'spotify', 'broadcast', 'custom'));
ALTER TABLE session ADD COLUMN export_custom_lufs INTEGER CHECK (export_custom_lufs IS NULL OR export_custom_lufs BETWEEN -24 AND -12);
ALTER TABLE session ADD COLUMN export_format TEXT NOT NULL DEFAULT 'mp3' CHECK (export_format IN ('wav', 'flac', 'aac', 'mp3'));
ALTER TABLE session ADD COLUMN export_quality TEXT NOT NULL DEFAULT 'mp3_joint128' CHECK (export_quality IN ('wav_int16', 'wav_int24', 'wav_float32', 'flac24', 'aac_mono96', 'aac128', 'aac160', 'mp3_mono96', 'mp3_joint128', 'mp3_joint192'));
ALTER TABLE session ADD COLUMN export_scope TEXT NOT NULL DEFAULT 'mix' CHECK (export_scope IN ('mix', 'stems'));
)sql");
}

}  // namespace dravenil::session::db::schema_v4
