// One real call into every outside library, so that a missing install step
// fails here first rather than deep inside a subsystem's tests.
#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>
#include <civetweb.h>
#include <cjson/cJSON.h>
#include <curl/curl.h>
#include <dns_sd.h>
#include <duckdb.h>
#include <expat.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <png.h>
#include <sqlite3.h>
#include <tiffio.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <utf8proc.h>
#include <zlib.h>

#include <antlr/CommonToken.hpp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>
#define PY_SSIZE_T_CLEAN
#include <Python.h>
extern "C" {
#include <jpeglib.h>
#include <quickjs.h>
}

namespace {

struct Dependency {
  const char* name;
  std::function<void()> exercise;
};

void IcuCollates() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale("en"), status));
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(coll->compare(icu::UnicodeString("apple"), icu::UnicodeString("Banana"), status), UCOL_LESS);
}

void AceAccepts() {
  ACE_SOCK_Acceptor acceptor;
  ACE_INET_Addr any(static_cast<u_short>(0), "127.0.0.1");
  ASSERT_EQ(acceptor.open(any, 1), 0);
  ACE_INET_Addr bound;
  ASSERT_EQ(acceptor.get_local_addr(bound), 0);
  EXPECT_NE(bound.get_port_number(), 0);
  acceptor.close();
}

void AntlrLinks() {
  antlr::CommonToken token(7, "SELECT");
  EXPECT_EQ(token.getType(), 7);
  EXPECT_EQ(token.getText(), "SELECT");
}

void SqlcipherOpensKeyed() {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA key='smoke'; CREATE TABLE t(x); INSERT INTO t VALUES(5);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 5);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void DuckdbAnswers() {
  duckdb_database db;
  duckdb_connection con;
  ASSERT_EQ(duckdb_open(nullptr, &db), DuckDBSuccess);
  ASSERT_EQ(duckdb_connect(db, &con), DuckDBSuccess);
  duckdb_result result;
  ASSERT_EQ(duckdb_query(con, "SELECT 42", &result), DuckDBSuccess);
  EXPECT_EQ(duckdb_value_int32(&result, 0, 0), 42);
  duckdb_destroy_result(&result);
  duckdb_disconnect(&con);
  duckdb_close(&db);
}

void QuickjsEvaluates() {
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  JSValue v = JS_Eval(ctx, "1+1", 3, "<smoke>", JS_EVAL_TYPE_GLOBAL);
  int32_t n = 0;
  EXPECT_EQ(JS_ToInt32(ctx, &n, v), 0);
  EXPECT_EQ(n, 2);
  JS_FreeValue(ctx, v);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
}

void PythonEvaluates() {
  Py_InitializeEx(0);
  PyObject* globals = PyDict_New();
  PyObject* result = PyRun_String("6 * 7", Py_eval_input, globals, globals);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(PyLong_AsLong(result), 42);
  Py_DECREF(result);
  Py_DECREF(globals);
  EXPECT_EQ(Py_FinalizeEx(), 0);
}

void CivetwebServes() {
  mg_init_library(0);
  const char* options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "1", nullptr};
  mg_callbacks callbacks{};
  mg_context* ctx = mg_start(&callbacks, nullptr, options);
  ASSERT_NE(ctx, nullptr);
  mg_server_port ports[1]{};
  ASSERT_EQ(mg_get_server_ports(ctx, 1, ports), 1);
  EXPECT_GT(ports[0].port, 0);
  mg_stop(ctx);
  mg_exit_library();
}

void ZlibRoundTrips() {
  const std::string text(1000, 'z');
  uLongf packedSize = compressBound(text.size());
  std::vector<Bytef> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()),
            Z_OK);
  EXPECT_LT(packedSize, text.size());
  std::string back(text.size(), '\0');
  uLongf backSize = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packedSize), Z_OK);
  EXPECT_EQ(back, text);
}

void PngRoundTrips() {
  const unsigned char pixels[4] = {0, 85, 170, 255};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr));
  std::vector<unsigned char> encoded(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, 0, nullptr));
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, encoded.data(), size));
  read.format = PNG_FORMAT_GRAY;
  unsigned char back[4]{};
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, back, 0, nullptr));
  EXPECT_EQ(std::memcmp(back, pixels, 4), 0);
}

void JpegRoundTrips() {
  unsigned char pixels[8 * 8];
  std::memset(pixels, 128, sizeof pixels);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < 8; ++y) {
    JSAMPROW row = pixels + y * 8;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  ASSERT_GT(outSize, 0u);

  jpeg_decompress_struct d{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, out, outSize);
  ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
  jpeg_start_decompress(&d);
  EXPECT_EQ(d.output_width, 8u);
  unsigned char row[8];
  JSAMPROW rowPtr = row;
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, &rowPtr, 1);
  EXPECT_NEAR(row[3], 128, 2);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  free(out);
}

void TiffRoundTrips() {
  char path[] = "/tmp/zarquine-smoke-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  TIFF* out = TIFFOpen(path, "w");
  ASSERT_NE(out, nullptr);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  unsigned char row[2] = {17, 42};
  ASSERT_EQ(TIFFWriteScanline(out, row, 0, 0), 1);
  TIFFClose(out);
  TIFF* in = TIFFOpen(path, "r");
  ASSERT_NE(in, nullptr);
  unsigned char back[2]{};
  ASSERT_EQ(TIFFReadScanline(in, back, 0, 0), 1);
  TIFFClose(in);
  std::remove(path);
  EXPECT_EQ(back[1], 42);
}

void PugixmlParses() {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<db><table name='t1'/></db>"));
  EXPECT_STREQ(doc.select_node("/db/table/@name").attribute().value(), "t1");
}

void CjsonParses() {
  cJSON* json = cJSON_Parse("{\"n\": 3}");
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(cJSON_GetObjectItem(json, "n")->valueint, 3);
  cJSON_Delete(json);
}

void ExpatParses() {
  XML_Parser parser = XML_ParserCreate(nullptr);
  int elements = 0;
  XML_SetUserData(parser, &elements);
  XML_SetStartElementHandler(
      parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); });
  const char doc[] = "<a><b/><c/></a>";
  ASSERT_EQ(XML_Parse(parser, doc, sizeof doc - 1, 1), XML_STATUS_OK);
  XML_ParserFree(parser);
  EXPECT_EQ(elements, 3);
}

void Utf8procFolds() {
  utf8proc_uint8_t* folded = nullptr;
  const char text[] =
      "\xC3\x84"
      "Bc";  // "ÄBc"
  ASSERT_GT(
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text), 0, &folded,
                   static_cast<utf8proc_option_t>(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_CASEFOLD)),
      0);
  EXPECT_STREQ(reinterpret_cast<char*>(folded),
               "\xC3\xA4"
               "bc");
  free(folded);
}

void DnsSdBuildsTxtRecords() {
  // Text records are built in the library itself: no daemon is needed.
  TXTRecordRef record;
  TXTRecordCreate(&record, 0, nullptr);
  ASSERT_EQ(TXTRecordSetValue(&record, "a", 1, "b"), kDNSServiceErr_NoError);
  const std::string bytes(static_cast<const char*>(TXTRecordGetBytesPtr(&record)),
                          TXTRecordGetLength(&record));
  EXPECT_EQ(bytes,
            "\x03"
            "a=b");
  EXPECT_EQ(TXTRecordGetCount(TXTRecordGetLength(&record), TXTRecordGetBytesPtr(&record)), 1);
  TXTRecordDeallocate(&record);
}

void CurlEscapes() {
  curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->protocols, nullptr);
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  char* escaped = curl_easy_escape(curl, "a b/c", 0);
  ASSERT_NE(escaped, nullptr);
  EXPECT_STREQ(escaped, "a%20b%2Fc");
  curl_free(escaped);
  curl_easy_cleanup(curl);
}

void OpensslHashes() {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>("abc"), 3, digest);
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[31], 0xad);
}

const std::vector<Dependency>& Dependencies() {
  static const std::vector<Dependency> all = {
      {"icu", IcuCollates},
      {"ace", AceAccepts},
      {"antlr", AntlrLinks},
      {"sqlcipher", SqlcipherOpensKeyed},
      {"duckdb", DuckdbAnswers},
      {"quickjs", QuickjsEvaluates},
      {"python", PythonEvaluates},
      {"civetweb", CivetwebServes},
      {"zlib", ZlibRoundTrips},
      {"png", PngRoundTrips},
      {"jpeg", JpegRoundTrips},
      {"tiff", TiffRoundTrips},
      {"pugixml", PugixmlParses},
      {"cjson", CjsonParses},
      {"expat", ExpatParses},
      {"utf8proc", Utf8procFolds},
      {"dns_sd", DnsSdBuildsTxtRecords},
      {"curl", CurlEscapes},
      {"openssl", OpensslHashes},
  };
  return all;
}

class DependencySmoke : public ::testing::TestWithParam<size_t> {};

TEST_P(DependencySmoke, DoesOneRealThing) {
  Dependencies()[GetParam()].exercise();
}

INSTANTIATE_TEST_SUITE_P(All, DependencySmoke, ::testing::Range<size_t>(0, Dependencies().size()),
                         [](const ::testing::TestParamInfo<size_t>& row) {
                           return std::string(Dependencies()[row.param].name);
                         });

}  // namespace
