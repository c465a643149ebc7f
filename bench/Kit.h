#pragma once
// The test kit's pieces under the names the benchmark's code uses.

#include "support/ChildGroup.h"
#include "support/ChildProcess.h"
#include "support/FaultRelay.h"
#include "support/FaultSettings.h"
#include "support/Interruption.h"
#include "support/LoopbackSocket.h"
#include "support/PayloadFiles.h"
#include "support/ProcessMeter.h"
#include "support/RunError.h"
#include "support/TempDir.h"
#include "support/TransferCounts.h"

namespace ostrel::bench {

using BenchError = testsupport::RunError;
using ScratchFolder = testsupport::TempDir;
using testsupport::ChildGroup;
using testsupport::ChildProcess;
using testsupport::ChildResult;
using testsupport::FaultRelay;
using testsupport::FaultSettings;
using testsupport::Interruption;
using testsupport::LoopbackSocket;
using testsupport::ProcessMeter;
namespace PayloadFiles = testsupport::PayloadFiles;
using testsupport::TransferCounts;
using testsupport::WayCounts;

}  // namespace ostrel::bench
