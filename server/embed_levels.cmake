# Writes OUT, a C++ file that holds the texts of LEVELS_DIR/canju1.json .. canju100.json
# (server/level_texts.h). Run as a build step, so that a changed level rebuilds the server.
set(body "// Made from assets/levels by server/embed_levels.cmake.\n#include \"server/level_texts.h\"\n\nnamespace xqs {\n\nnamespace {\nconst char* const LEVELS[] = {\n")
foreach(n RANGE 1 100)
  file(READ ${LEVELS_DIR}/canju${n}.json text)
  string(APPEND body "    R\"xqlevel(${text})xqlevel\",\n")
endforeach()
string(APPEND body "};\n}  // namespace\n\nconst char* levelText(int64_t level) {\n    if (level < 1 || level > 100) return nullptr;\n    return LEVELS[level - 1];\n}\n\n}  // namespace xqs\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
