#include "ChatBubble.h"
