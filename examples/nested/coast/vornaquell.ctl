2.0 480.0 60.0        dtmax, comp_time, dtout [s]
1.0 1.0 25            inflow factors at j=1 and j=ny, number of series values
0.00 0.00 0.00 0.01 0.05 0.21 0.57 0.94 0.94 0.57 0.21 0.05 0.01 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00   surface [m] every 20 s
bathy.dat             bathymetry (bed elevation, m), 40 m cells
0                     0: elevations positive up
0 0.0004              uniform roughness, n = 0.02
none
0 0.0                 no buildings
none
no                    no sediment
