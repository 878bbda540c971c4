"""GeoTIFFs of the ensemble's maps, in the site's CRS, when the base is
georeferenced: GDAL reads the CF file (its grid mapping and coordinates) and
writes one Cloud-Optimised GeoTIFF per map."""

import os
import shutil


def write(nc_path, variables, percentiles, thresholds, folder):
    """One file per map: NAME.tif, NAME_pP.tif per percentile and
    exceedance_probability_Tm.tif per threshold, in `folder` (replaced whole)."""
    from osgeo import gdal

    gdal.UseExceptions()
    gdal.PushErrorHandler("CPLQuietErrorHandler")  # the extra dimensions are not time: GDAL says so
    tmp = folder + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    for name in variables:
        source = f'NETCDF:"{nc_path}":{name}'
        if name.endswith("_percentile"):
            bands = [(f"{name[: -len('_percentile')]}_p{p:g}", k + 1) for k, p in enumerate(percentiles)]
        elif name == "exceedance_probability":
            bands = [(f"{name}_{t:g}m", k + 1) for k, t in enumerate(thresholds)]
        else:
            bands = [(name, 1)]
        for out, band in bands:
            gdal.Translate(os.path.join(tmp, out.replace(".", "_") + ".tif"), source, format="COG", bandList=[band],
                           creationOptions=["COMPRESS=DEFLATE"])
    gdal.PopErrorHandler()
    shutil.rmtree(folder, ignore_errors=True)
    os.replace(tmp, folder)
