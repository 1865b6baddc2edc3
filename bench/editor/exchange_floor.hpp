#pragma once
// The bare exchange harness: the page channel's script in a bare web engine page,
// fed the chunks of one file exactly as the editor's host feeds them (one
// acknowledged chunk in flight, each delivered and collected by an evaluation,
// the page's wake over a web channel), with nothing of the editor on either side.

// Runs as a child process: prints "floor start" once the channel is installed and
// "floor end" once the page acknowledged the stream's end chunk, on stderr.
int exchange_floor(int argc, char** argv, const char* path);
