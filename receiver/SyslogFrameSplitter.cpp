#include "SyslogFrameSplitter.h"

void TSyslogFrameSplitter::Reset() {
  held_.clear();
  shortenedFrames_ = 0;
  framingError_ = false;
}
