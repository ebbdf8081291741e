// The data-set contract run on the model's own test data set.
#include "framework/data/tests/DataSetContract.h"
#include "framework/data/tests/TestDataSet.h"

namespace {

TDataSet* MakeTestDataSet(TComponent* owner, int rows) {
  auto* ds = new TTestDataSet(owner);
  ds->AddField("ID", ftInteger).AddField("NAME", ftString, 20);
  for (int i = 1; i <= rows; ++i) ds->AddRecord({i, "Name" + std::to_string(i)});
  ds->Open();
  return ds;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Model, DataSetContract,
                         ::testing::Values(dataset_contract::Param{"TestDataSet", MakeTestDataSet, true}),
                         dataset_contract::ParamName);
