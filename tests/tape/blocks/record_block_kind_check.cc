// Compiled, not run, by the tests: a record whose kind declares detail lines. With
// ZARVEL_SPELT_RIGHT its unit defines block_details and the file compiles; without it the
// unit misspells the function, which must stop the build instead of silently giving no
// detail lines.
#include <string>

#include "tape/blocks/record_block.h"

namespace zarvel {

struct Listed {
  static constexpr BlockKind kind{.details = true};
};

std::string block_text(const Listed&) { return "Listed"; }
#ifdef ZARVEL_SPELT_RIGHT
void block_details(const Listed&, LineSink& sink) { sink.add_line("detail"); }
#else
void block_detail(const Listed&, LineSink& sink) { sink.add_line("detail"); }
#endif

template class RecordBlock<Listed>;

}  // namespace zarvel
