#include "core/ChannelParams.h"
