#pragma once
// The Deezer client: what other parts of the program include. The pieces, one file pair each:
//   deezer_records  reply records and their strict readers
//   deezer_request  the GET with retries, the reply cache, the failure texts, the seams
//   deezer_convert  reply records made into Track, AlbumInfo, ArtistInfo, PlaylistInfo
//   deezer_fetch    fetchers and the search side requests; artist look-ups and fan-outs in
//                   deezer_artists.cpp
//   deezer_extras   the accounts server's artist corrections merged into an artist page
//   deezer_pages    PageData and the page loaders (deezer_artist_page.cpp, deezer_home.cpp)
//   deezer_work     scoped workers and the small pool
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_extras.h"
#include "online/deezer/deezer_fetch.h"
#include "online/deezer/deezer_pages.h"
#include "online/deezer/deezer_records.h"
#include "online/deezer/deezer_request.h"
