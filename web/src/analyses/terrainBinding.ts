// The topography step of the site analyses runs the geo service's terrain jobs.
import { registerTerrainJobs } from './runAnalyses';
import { terrainAssetId, terrainJobs } from './terrain/terrainJobs';

registerTerrainJobs({ jobs: terrainJobs, assetId: (recordId, geometry) => terrainAssetId(recordId, geometry) });
