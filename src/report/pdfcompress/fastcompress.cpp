// Qt's PDF writer compresses what it writes (pages, fonts, pictures) at zlib's default level,
// and offers no setting for it. A report page holding a diagram is some 260 KB of drawing
// operators: 13 ms at the default level, 3 ms at the fastest, for a stream a fifth larger.
// So the program provides the zlib function that sets up compression at the default level
// (zlib's one-shot compress() comes through it too), and the dynamic linker binds the libraries'
// calls to the executable's definition before zlib's. Asked for the default level it takes the
// fastest; any other level, and all the rest of zlib, is zlib's own, and what comes out is an
// ordinary zlib stream.

#include <zlib.h>

extern "C" int deflateInit_(z_streamp strm, int level, const char *version, int stream_size)
{
    // What zlib's own deflateInit_ does (8 is its default memory level), but for the level.
    return deflateInit2_(strm, level == Z_DEFAULT_COMPRESSION ? Z_BEST_SPEED : level, Z_DEFLATED,
                         MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, stream_size);
}
