// The approximate, array and variant field stubs over real fields: settings
// read and written through request and reply bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/linked_tables.h"
#include "zserver/serialisers/object_serialisers.h"
#include "zserver/serialisers/value_serialisers.h"
#include "zserver/stubs/fldapproximate_stub.h"
#include "zserver/stubs/fldarray_stub.h"
#include "zserver/stubs/fldpicture_stub.h"
#include "zserver/stubs/fldstring_stub.h"
#include "zserver/stubs/fldvariant_stub.h"
#include "zserver/stubs/linkonvalues_stub.h"
#include "zserver/support/stub_call.h"
#include "zserver/support/stub_connection_double.h"
#include "zshared/foundation/packets/memory_packet_rcv.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CallStub;

class FieldKindStubs : public test::LinkedTablesTest {
 protected:
  template <class Face>
  smart_ptr<Face> FaceOf(I_FieldEx* field, uint32_t interfaceId) {
    auto* face =
        field ? static_cast<Face*>(static_cast<I_Field*>(field)->QueryInterface(interfaceId)) : nullptr;
    EXPECT_NE(face, nullptr) << "interface " << interfaceId;
    return smart_ptr<Face>(face);
  }
  test::StubConnectionDouble mConnection;
};

TEST_F(FieldKindStubs, ApproximateFieldPrecisionAndScale) {
  smart_ptr<I_FldApproximate> face = FaceOf<I_FldApproximate>(price, kIID_FldApproximate);
  ASSERT_TRUE(face);
  smart_ptr<ZSRV_Gen_FldApproximate> stub(new ZSRV_Gen_FldApproximate(&mConnection, nullptr, face));
  CallStub(*stub, 0xFB63DC05, [](PacketSnd& p) { p.put_UShortParam(7); });
  EXPECT_EQ(CallStub(*stub, 0xA6085363, nullptr).Body(), (Bytes{0, 7}));
  EXPECT_EQ(face->get_Precision(), 7);
  mConnection.put_IsTracing(true);
  CallStub(*stub, 0xCD55861E, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u" "));
}

TEST_F(FieldKindStubs, ArrayAndVariantFieldSettings) {
  smart_ptr<I_PropertyContainer> options(new PropertyContainer());
  options->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
  options->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(3)));
  I_FieldEx* array = AddField(*parents, u"arr", kTypeArray, kFieldFlagNullable, options);
  I_FieldEx* variant = AddField(*parents, u"var", kTypeVariant);
  smart_ptr<I_FldArray> arrayFace = FaceOf<I_FldArray>(array, kIID_FldArray);
  smart_ptr<I_FldVariant> variantFace = FaceOf<I_FldVariant>(variant, kIID_FldVariant);
  ASSERT_TRUE(arrayFace && variantFace);
  smart_ptr<ZSRV_Gen_FldArray> arrayStub(new ZSRV_Gen_FldArray(&mConnection, nullptr, arrayFace));
  smart_ptr<ZSRV_Gen_FldVariant> variantStub(new ZSRV_Gen_FldVariant(&mConnection, nullptr, variantFace));
  EXPECT_EQ(CallStub(*arrayStub, 0xD9C6F0E7, nullptr).Body(), (Bytes{0, 0, 0, 3}));
  EXPECT_EQ(CallStub(*arrayStub, 0x3DFD15AB, nullptr).Body(), (Bytes{0, 0, 0, kTypeLong}));
  CallStub(*variantStub, 0x15F0B95C, [](PacketSnd& p) { p.put_BoolParam(true); });
  EXPECT_EQ(CallStub(*variantStub, 0xD0185443, nullptr).Body(), Bytes{1});
  EXPECT_FALSE(CallStub(*variantStub, 0xD9C6F0E7, nullptr).handled) << "an array id is not the variant's";
}

TEST_F(FieldKindStubs, PictureFieldQuality) {
  I_FieldEx* picture = AddField(*parents, u"pic", kTypePicture);
  smart_ptr<I_FldPicture> face = FaceOf<I_FldPicture>(picture, kIID_FldPicture);
  ASSERT_TRUE(face);
  smart_ptr<ZSRV_Gen_FldPicture> stub(new ZSRV_Gen_FldPicture(&mConnection, nullptr, face));
  CallStub(*stub, 0x37F400AB, [](PacketSnd& p) { p.put_UShortParam(42); });
  EXPECT_EQ(CallStub(*stub, 0x0A30264E, nullptr).Body(), (Bytes{0, 42}));
  const auto kind = static_cast<uint16_t>(face->get_PictureType());
  EXPECT_EQ(CallStub(*stub, 0x4C950834, nullptr).Body(), (Bytes{uint8_t(kind >> 8), uint8_t(kind)}));
  const test::StubCall ignored = CallStub(*stub, 0x1D14A279, nullptr);
  EXPECT_TRUE(ignored.handled);
  EXPECT_FALSE(ignored.replied) << "an id the server does nothing for";
}

TEST_F(FieldKindStubs, LinkOnValuesCountsItsFields) {
  auto* face = static_cast<I_LinkOnValues*>(fk->QueryInterface(kIID_LinkOnValues));
  ASSERT_NE(face, nullptr);
  smart_ptr<ZSRV_Gen_LinkOnValues> stub(
      new ZSRV_Gen_LinkOnValues(&mConnection, nullptr, smart_ptr<I_LinkOnValues>(face)));
  const uint16_t count = static_cast<uint16_t>(face->get_FieldCount());
  EXPECT_EQ(CallStub(*stub, 0xDA8719A6, nullptr).Body(), (Bytes{uint8_t(count >> 8), uint8_t(count)}));
}

TEST_F(FieldKindStubs, StringFieldSearchesWithAValuePatternAndASet) {
  smart_ptr<I_FldString> face = FaceOf<I_FldString>(name, kIID_FldString);
  ASSERT_TRUE(face);
  smart_ptr<ZSRV_Gen_FldString> stub(new ZSRV_Gen_FldString(&mConnection, nullptr, face));
  smart_ptr<I_Value> pattern(internal::CreateValue(kTypeString, 0));
  pattern->put_String(u"a");
  const test::StubCall found = CallStub(*stub, 0xA910E2C0, [&](PacketSnd& p) {
    PutValueToPacket(pattern.get(), &p);
    PutSerializableToPacket(nullptr, &p);  // no selection: every record
    p.put_ShortParam(0);
  });
  EXPECT_EQ(found.leftInRequest, 0u);
  MemoryPacketRcv reader(found.Body());
  smart_ptr<I_RowSet> rows;
  GetRowSetFromPacket(&reader, rows);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->get_Count(), 1u);
  EXPECT_TRUE(rows->Include(1)) << "ann starts with a";

  const uint32_t error = test::ErrorOf([&] {
    CallStub(*stub, 0xA910E2C0, [](PacketSnd& p) {
      PutValueToPacket(nullptr, &p);
      PutSerializableToPacket(nullptr, &p);
      p.put_ShortParam(0);
    });
  });
  EXPECT_EQ(error, ERR_CONNECTION_BROKEN_RECEIVED_PACKET) << "an absent pattern";

  mConnection.put_IsTracing(true);
  CallStub(*stub, 0x86AE0993, nullptr);
  ASSERT_EQ(mConnection.get_Traced().size(), 1u);
  EXPECT_TRUE(mConnection.get_Traced()[0].objectName == String(u"name")) << "the field's name";
}

}  // namespace
}  // namespace tqr
