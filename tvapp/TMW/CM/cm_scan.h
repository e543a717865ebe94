// The channel scan engine that the channel-map thread runs for its scan
// jobs: the scan of a whole medium or RF band (thread state 4), of one
// physical channel (5) and the auto-detection of the medium (9). Each
// runs on the thread with the instance's scan parameters and ends early
// when the instance's abort flag is set.
#pragma once

struct CM_INSTANCE;

void CMCS_ChannelScan(CM_INSTANCE* inst);
void CMCS_ChannelDiscovery(CM_INSTANCE* inst);
void CMCS_AutoDetect(CM_INSTANCE* inst);
