#include <gtest/gtest.h>

#include <set>

#include "forms/errors.h"

namespace {

TEST(Errors, FailedCallCheckPassesSuccessAndRaisesOnFailure) {
  EXPECT_NO_THROW(forms::checkCall(forms::kOk, "Picture1", "PictureBox", "Point"));
  EXPECT_NO_THROW(forms::checkCall(1, "Picture1", "PictureBox", "Point"));
  try {
    forms::checkCall(forms::kInvalidArgument, "Picture2", "PictureBox", "PSet");
    FAIL() << "no error raised";
  } catch (const forms::CallFailedError& e) {
    EXPECT_EQ(e.number(), forms::ErrorNumber::kCallFailed);
    EXPECT_EQ(e.status(), forms::kInvalidArgument);
    EXPECT_EQ(e.object(), "Picture2");
    EXPECT_EQ(e.interface(), "PictureBox");
    EXPECT_EQ(e.operation(), "PSet");
    EXPECT_EQ(e.description(),
              "Call failed: Picture2.PSet (PictureBox) reported status -2: an argument is not "
              "one the operation takes");
  }
}

TEST(Errors, EachKindHasItsOwnNumberAndADescription) {
  const forms::OverflowError overflow;
  const forms::FloatingPointError floating;
  const forms::CallFailedError call(-99, "Form1", "Form", "Caption");
  const std::set<forms::ErrorNumber> numbers{overflow.number(), floating.number(), call.number()};
  EXPECT_EQ(numbers.size(), 3u);
  for (const forms::Error* e :
       {static_cast<const forms::Error*>(&overflow), static_cast<const forms::Error*>(&floating),
        static_cast<const forms::Error*>(&call)}) {
    EXPECT_FALSE(e->description().empty());
    EXPECT_STREQ(e->what(), e->description().c_str());
  }
  EXPECT_NE(call.description().find("unknown failure"), std::string::npos);
}

}  // namespace
